add_library(lumaro_warnings INTERFACE)
target_compile_options(lumaro_warnings INTERFACE -Wall -Wextra -Wpedantic
  # Designated initializers leave the other fields at their defaults on purpose.
  -Wno-missing-field-initializers)
if(LUMARO_WERROR)
  target_compile_options(lumaro_warnings INTERFACE -Werror)
endif()
