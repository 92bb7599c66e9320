#include "Lumaro/App/AppController.h"
#include "Lumaro/Launch/LaunchEnvironment.h"
#include "Lumaro/Launch/ShellLog.h"
#include "LumaroCore/Facts/Paths.h"
#include "LumaroCore/Records/StatePreread.h"
#include "LumaroCore/Text/OperationQueue.h"
#include "Platform/System/HeapRelease.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <utility>

int main(int argc, char** argv) {
    lumaro::ShellLog::startupStep("main");
    lumaro::sys::HeapRelease::keepLargeBlocksApart();
    // The tray, the tag panel's input shape and the hot keys are X11's; under a Wayland session
    // Lumaro runs through XWayland unless the platform is chosen by hand.
    if (const char* platform = std::getenv("QT_QPA_PLATFORM"); platform == nullptr || *platform == '\0')
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);

    (void)lumaro::raiseOpenFileLimit();

    lumaro::LaunchEnvironment environment =
        lumaro::LaunchEnvironment::read(lumaro::processEnvironment(), lumaro::processArguments(argc, argv));
    // Read while Qt starts; the store takes it only if the file is still the one read.
    if (!environment.demo) lumaro::StatePreread::start(lumaro::Paths::appending(environment.dataFolder, "state.json"));

    int status = 0;
    {
        QApplication application(argc, argv);
        QApplication::setApplicationName(QStringLiteral("lumaro"));
        QApplication::setApplicationDisplayName(QStringLiteral("Lumaro"));
        QApplication::setDesktopFileName(QStringLiteral("app.lumaro.Lumaro"));
        QApplication::setQuitOnLastWindowClosed(false);
        lumaro::ShellLog::startupStep("application made");

        lumaro::AppController controller(std::move(environment));
        if (controller.isSecondCopy()) return 0;
        controller.launch();
        status = QApplication::exec();
    }
    // Every move has finished and the state is written (the controller waited for both). A text
    // reading the quit did not wait for may still be inside the text engine, whose library state the
    // exit's destructors would tear down under it: end without them. The log is written unbuffered.
    if (lumaro::OperationQueue::threadsLeftRunning() > 0) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
