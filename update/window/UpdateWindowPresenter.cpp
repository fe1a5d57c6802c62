/*
 * Ties the update engine to the update window: the registered presenter tells whether a window
 * exists and passes found updates to the one window, which is made on demand.
 */
#include "update/window/UpdateWindowPresenter.h"

#include "update/window/VaneUpdateWindow.h"

#include <QApplication>
#include <QMainWindow>

namespace VaneUpdateWindow {

namespace {

// Null when no main window is visible; the update window is then made without a parent.
QWidget* mainWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow*>(widget) && widget->isVisible())
            return widget;
    }
    return nullptr;
}

} // namespace

bool UpdateWindowPresenter::UpdateWindowIsOpen() const
{
    return VaneUpdateWindow::Existing() != nullptr;
}

void UpdateWindowPresenter::ChooseUpdate(const std::shared_ptr<Vane::UpdateChecker>& checker,
                                         const std::vector<std::shared_ptr<Vane::UpdateInformation>>& updates)
{
    VaneUpdateWindow::Instance(mainWindow()).ChooseUpdate(checker, updates);
}

void InstallUpdateWindow()
{
    Vane::setUpdatePresenter(std::make_shared<UpdateWindowPresenter>());
}

void UninstallUpdateWindow()
{
    Vane::setUpdatePresenter(nullptr);
}

} // namespace VaneUpdateWindow
