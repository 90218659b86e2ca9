#pragma once
// A QR code picture as the account service draws it: the code of a text (libqrencode, error
// correction M), `scale` pixels a module, a light quiet zone of `margin` modules, as a PNG.

#include <string>

namespace zarvex::standin {

// Empty when the text cannot be encoded.
std::string qr_code_png(const std::string& text, int scale, int margin);

}  // namespace zarvex::standin
