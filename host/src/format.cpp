/*
 * Returns a float's text as text::AppendFloat writes it, matching the call log.
 */
#include "standin/model.h"
#include "text.h"

namespace standin {

std::string FormatFloat(float v)
{
    std::string s;
    text::AppendFloat(s, v);
    return s;
}

} // namespace standin
