# The one place that gives every target its warnings and flags.
function(vantrel_target target)
  target_compile_features(${target} PUBLIC cxx_std_17)
  target_include_directories(${target} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/host/include>)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4)
    if(VANTREL_WERROR)
      target_compile_options(${target} PRIVATE /WX)
    endif()
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    # Single-precision results are fixed to the bit: no fused multiply-add
    # where the source multiplies and then adds.
    target_compile_options(${target} PRIVATE -ffp-contract=off)
    # Position-independent code that still calls and inlines its own
    # functions directly: nothing of ours is meant to be replaced by another
    # library's definition at load time.
    target_compile_options(${target} PRIVATE -fno-semantic-interposition)
    if(VANTREL_WERROR)
      target_compile_options(${target} PRIVATE -Werror)
    endif()
  endif()
  if(VANTREL_SANITIZE OR VANTREL_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
    # Code that keeps released memory for reuse gives it back at once here,
    # so that a use after release is still caught.
    target_compile_definitions(${target} PRIVATE VANTREL_ADDRESS_SANITIZER)
  endif()
  if(VANTREL_FUZZ)
    # Coverage for libFuzzer in every target; the fuzzer's own runtime and
    # main only in the fuzz programs (vantrel_fuzzer).
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
  if(WIN32)
    target_compile_definitions(${target} PRIVATE NOMINMAX WIN32_LEAN_AND_MEAN _CRT_SECURE_NO_WARNINGS)
    target_link_options(${target} PRIVATE -static-libgcc -static-libstdc++)
  endif()
endfunction()

# A libFuzzer program: linked with the fuzzer's runtime and main.
function(vantrel_fuzzer target)
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
endfunction()
