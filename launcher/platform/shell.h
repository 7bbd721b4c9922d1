// Message boxes and opening an address in the default browser.
#pragma once

#include <string>

namespace drevmoor {

constexpr unsigned boxError = 16;    // OK button, error icon
constexpr unsigned boxYesNo = 52;    // Yes and No buttons, warning icon
constexpr int answerYes = 6;

// A modal box with no owner window; the code of the button pressed.
int messageBox(const std::string& text, const std::string& caption, unsigned flags);
void openURL(const std::string& url);

}  // namespace drevmoor
