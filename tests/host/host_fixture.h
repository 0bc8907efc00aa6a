// What the host tests share: a fresh session per test and the session's
// state read back through the strict JSON reader.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "json_value.h"
#include "standin/blocks.h"
#include "standin/model.h"

namespace hosttest {

inline hostjson::Value ParseOrFail(const std::string &text)
{
    hostjson::Value v;
    std::string error;
    EXPECT_TRUE(hostjson::Parse(text, v, &error)) << error << "\n" << text;
    return v;
}

class HostTest : public testing::Test {
protected:
    void SetUp() override { session = &standin::NewSession(); }
    void Restart(const standin::HostConfig &config) { session = &standin::NewSession(config); }

    std::string Json(const std::vector<standin::ImportRun> &runs = {},
                     const standin::ConfirmedOptions &options = {}) const
    {
        return standin::StateJson(*session, runs, options);
    }
    hostjson::Value State(const std::vector<standin::ImportRun> &runs = {},
                          const standin::ConfirmedOptions &options = {}) const
    {
        return ParseOrFail(Json(runs, options));
    }

    standin::Session *session = nullptr;
};

// The ops of a call log, in order.
inline std::vector<std::string> Ops(const standin::CallLog &calls)
{
    std::vector<std::string> ops;
    for (const auto &c : calls)
        ops.push_back(c.op);
    return ops;
}

// Runs `release` while a host block of `size` bytes is in use: whatever it
// gives back, the next block of that size is another one, and the block in
// use keeps its bytes.
inline void ExpectBlockInUseStaysItsOwn(std::size_t size, const std::function<void()> &release)
{
    auto *kept = static_cast<unsigned char *>(standin::TakeBlock(size));
    std::memset(kept, 'K', size);
    release();
    auto *next = static_cast<unsigned char *>(standin::TakeBlock(size));
    EXPECT_NE(next, kept);
    std::memset(next, 'N', size);
    for (std::size_t k = 0; k < size; ++k)
        ASSERT_EQ(kept[k], 'K') << "byte " << k;
    standin::GiveBlock(next, size);
    standin::GiveBlock(kept, size);
}

} // namespace hosttest
