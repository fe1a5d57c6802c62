#pragma once

#include "app/SharedWindow.h"

#include "app/Module_Navigation.h"
#include "app/NavigationPage.h"

#include <QDate>
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class SegmentedButton;

namespace Vane {
class UpdateChecker;
}

// The program's one document window: the navigation bar on top and exactly
// one page below it.
class MainWindow final : public QMainWindow, public SharedWindow<MainWindow> {
    Q_OBJECT
public:
    // The one window, made (and shown) on first use.
    // The window when it exists, else null.
    // Ends the window at the end of a run.

    ~MainWindow() override;

    SegmentedButton* NavigationSegmentedButton() const { return mNavigationSegmentedButton; }
    // The area below the menu bar that holds the bar and the page.
    QWidget* Content() const { return mContent; }
    NavigationPage* CurrentPage() const { return mCurrLayout.data(); }
    Module_Navigation::Layouts SelectedLayout() const { return mSelectedLayout; }

    // Closes the page on show, then builds and embeds the page of `layout`.
    void GoToPage(Module_Navigation::Layouts layout);
    // Closes the page on show and leaves none.
    void ClosePage();
    // Spreads the segments over the window's width.
    void ResizeNavBar();
    // True keeps the window open: asks to save a new document first.
    bool CancelClose();
    // True when the open document may give way (to closing or to another
    // document): it came from a file, or the user saved it or chose not to.
    // Asks "This document has not been saved. Save before closing?" of a new one.
    bool MayLeaveDocument();
    // Asks for a file and saves the document into it; true when it was saved.
    bool DoSave();
    bool ExportDatabase(const QString& file);
    void UpdateWindowTitle();

    void NavigationSegmentedButton_Pressed(int index);

    // The update checker, made once by the Open event and kept for the window's life.
    std::shared_ptr<Vane::UpdateChecker> Checker;
    // The Open event: makes the checker and starts the day's automatic check when it is due.
    void Open();
    // Configures the checker and starts an asynchronous check; `flag` also allows its error dialog.
    void VaneCheckForUpdate(bool flag);
    void Checker_ExecuteAsyncComplete(Vane::UpdateChecker* sender);
    // Due unless `lastCheck` is today's ISO date: a later date (the clock was
    // set back) or one that cannot be read counts as due.
    static bool IsUpdateCheckDue(const QString& lastCheck, const QDate& today);

    // Runs `task` from the event loop once the window's first frame is on
    // screen (or after kFirstFrameWaitMs if it is never shown), so work the
    // first frame does not need cannot delay it.
    void AfterFirstFrame(std::function<void()> task);
    bool FirstFrameShown() const { return mFirstFrameShown; }
    static constexpr int kFirstFrameWaitMs = 3000;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    friend class SharedWindow<MainWindow>;
    MainWindow();
    void layoutPage();
    void firstFrameShown();

    QWidget* mContent = nullptr;
    SegmentedButton* mNavigationSegmentedButton = nullptr;
    QPointer<NavigationPage> mCurrLayout;
    Module_Navigation::Layouts mSelectedLayout = Module_Navigation::Layouts::Registrars;
    bool mFirstFrameShown = false;
    std::vector<std::function<void()>> mAfterFirstFrame;
};
