#include "Lumaro/App/AppController.h"
#include "Lumaro/Launch/LaunchEnvironment.h"

#include <QApplication>
#include <cstdlib>

int main(int argc, char** argv) {
    // The tray, the tag panel's input shape and the hot keys are X11's; under a Wayland session
    // Lumaro runs through XWayland unless the platform is chosen by hand.
    if (const char* platform = std::getenv("QT_QPA_PLATFORM"); platform == nullptr || *platform == '\0')
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);

    (void)lumaro::raiseOpenFileLimit();

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("lumaro"));
    QApplication::setApplicationDisplayName(QStringLiteral("Lumaro"));
    QApplication::setDesktopFileName(QStringLiteral("app.lumaro.Lumaro"));
    QApplication::setQuitOnLastWindowClosed(false);

    lumaro::AppController controller(
        lumaro::LaunchEnvironment::read(lumaro::processEnvironment(), lumaro::processArguments(argc, argv)));
    if (controller.isSecondCopy()) return 0;
    controller.launch();
    return QApplication::exec();
}
