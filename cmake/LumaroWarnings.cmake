add_library(lumaro_warnings INTERFACE)
target_compile_options(lumaro_warnings INTERFACE -Wall -Wextra -Wpedantic
  # Designated initializers leave the other fields at their defaults on purpose.
  -Wno-missing-field-initializers)
# GCC 12 reports bounds it cannot see through in std::string's inlined copies (its bugs 105329 and
# 105651); which lines it picks changes with inlining, e.g. with precompiled headers.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(lumaro_warnings INTERFACE -Wno-array-bounds -Wno-stringop-overflow -Wno-restrict)
endif()
if(LUMARO_WERROR)
  target_compile_options(lumaro_warnings INTERFACE -Werror)
endif()
