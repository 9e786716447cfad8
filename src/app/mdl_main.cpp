#include "mdl_main.h"

#include "app/msg_box_ui.h"
#include "app/soft_const.h"

#include <QApplication>
#include <QMainWindow>
#include <memory>

namespace mdlMain {
namespace {
std::function<QMainWindow*()>& factory() {
    static std::function<QMainWindow*()> f;
    return f;
}
} // namespace

void SetMainWindowFactory(std::function<QMainWindow*()> f) {
    factory() = std::move(f);
}

int Main(int argc, char** argv) {
    QApplication app(argc, argv);
    mdlSoftParm::InitSoftConst();
    mdlMsgBoxUi::InstallMsgBoxUi();
    std::unique_ptr<QMainWindow> main(factory() ? factory()() : new QMainWindow);
    main->show();
    return app.exec();
}

} // namespace mdlMain
