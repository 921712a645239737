#pragma once

#include <QWidget>
#include <functional>
#include <string>

namespace fernlink::test {

// Runs `act` on the modal dialog once it is on the screen (from the event loop of its exec).
void WhenModal(std::function<void(QWidget* dialog)> act);

// Saves a picture of `widget` as <build>/screenshots/<name>.png for people to review.
void SaveScreenshot(QWidget* widget, const std::string& name);

}  // namespace fernlink::test
