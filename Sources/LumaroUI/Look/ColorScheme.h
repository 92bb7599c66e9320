#pragma once

namespace lumaro {

// The desktop's appearance as the views draw it: two schemes only, anything unknown reads as light.
enum class ColorScheme { light, dark };

} // namespace lumaro
