// How the module's windows sit on the desktop: where they reopen, which
// frame buttons they offer and in which order Tab walks their controls.
#include <gtest/gtest.h>

#include <QSignalBlocker>
#include <QTabWidget>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "scoring/formulainterface.h"
#include "ui/browser.h"
#include "ui/esperar_proceso.h"
#include "ui/filtres.h"
#include "ui/gapparameters.h"
#include "ui/pwcparameters.h"
#include "ui/styleseditor.h"
#include "ui/windowplace.h"
#include "ui/wizard.h"
#include "wizard_support.h"

namespace {

// One kind of window: how to get one (a new one, or the module's own one
// again) and whether the user may resize it.
struct Kind {
    const char* name;
    std::function<QWidget*()> open;
    bool resizable;
};

class WindowFrames : public testing::Test {
protected:
    WindowFrames() {
        ForgetWindowPlaces();
        ModuleFormulaInterface().Formula().SelectFormula(1);
        gap_ = ModuleFormulaInterface().Formula().Formula();
    }
    ~WindowFrames() override {
        DestroyPreviewWindow();
        DestroyCompetitionWizard();
        ModuleFormulaInterface().Formula().SelectFormula(0);
        ForgetWindowPlaces();
    }

    // A new window each time, destroyed with the test.
    template <class T, class... Args>
    std::function<QWidget*()> Fresh(Args&... args) {
        return [this, &args...] {
            owned_.push_back(std::make_unique<T>(args...));
            return owned_.back().get();
        };
    }

    std::vector<Kind> Kinds() {
        return {
            {"report dialog", Fresh<TForm_Filtres>(no_owner_), false},
            {"styles editor", Fresh<TForm_Edit_Styles>(no_owner_), false},
            {"GAP parameters", Fresh<TGAPFrameCompetitionParameters>(*gap_), false},
            {"GAP task parameters", Fresh<TGAPFrameTaskParameters>(*gap_), false},
            {"PWC parameters", Fresh<TPWCFrameCompetitionParameters>(*gap_), false},
            {"FAE parameters", Fresh<TFAEFrameCompetitionParameters>(*gap_), false},
            {"wait window", Fresh<TForm_Esperar_Proceso>(no_owner_), false},
            {"wizard", [] { return static_cast<QWidget*>(CompetitionWizard()); }, true},
            {"preview", [] { return static_cast<QWidget*>(PreviewWindow("/tmp/", "/tmp/x.htm")); },
             true},
        };
    }

    ui_testing::ProgramHome home_;
    TDataFormula* gap_ = nullptr;
    QWidget* no_owner_ = nullptr;
    std::vector<std::unique_ptr<QWidget>> owned_;
};

TEST_F(WindowFrames, AWindowThatCannotBeResizedOffersNoMaximiseButton) {
    for (const Kind& kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        QWidget* window = kind.open();
        bool fixed = window->minimumSize() == window->maximumSize();
        EXPECT_EQ(fixed, !kind.resizable);
        if (fixed) {
            EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
            EXPECT_FALSE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
            // Without the hint the window manager offers every button.
            EXPECT_TRUE(window->windowFlags() & Qt::CustomizeWindowHint);
        }
    }
}

// The wait window is placed over the host's window while a job runs; the
// others open where the user left the last one of their kind.
TEST_F(WindowFrames, ADialogReopensWhereTheUserLeftIt) {
    int step = 0;
    for (const Kind& kind : Kinds()) {
        if (std::string(kind.name) == "wait window") continue;
        SCOPED_TRACE(kind.name);
        QWidget* first = kind.open();
        first->show();
        QPoint left_at(40 + 10 * step, 50 + 10 * step);
        ++step;
        first->move(left_at);
        QPoint client_at = first->geometry().topLeft();
        first->hide();
        QWidget* again = kind.open();
        again->show();
        EXPECT_EQ(again->geometry().topLeft(), client_at);
        again->hide();
    }
}

// A control Tab reaches next lies to the right of the one before (the same
// row, or the next column) or below it: Tab never jumps back up.
void ExpectTabOrderFollowsLayout(QWidget* window) {
    std::vector<QWidget*> order;
    for (QWidget* w = window->nextInFocusChain(); w != window; w = w->nextInFocusChain()) {
        // A control that hands its focus to another one (a combo box to its
        // text field, a page control to its tabs) counts as that one.
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled() &&
            w->focusProxy() == nullptr) {
            order.push_back(w);
        }
    }
    for (size_t i = 1; i < order.size(); ++i) {
        QRect a(order[i - 1]->mapTo(window, QPoint(0, 0)), order[i - 1]->size());
        QRect b(order[i]->mapTo(window, QPoint(0, 0)), order[i]->size());
        bool follows = b.left() >= a.right() || b.top() >= a.center().y();
        EXPECT_TRUE(follows) << order[i - 1]->objectName().toStdString() << " then "
                             << order[i]->objectName().toStdString();
    }
}

TEST_F(WindowFrames, TabWalksEveryDialogInTheOrderOfItsLayout) {
    for (const Kind& kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        QWidget* window = kind.open();
        window->show();
        if (auto* pages = window->findChild<QTabWidget*>("PageControl1")) {
            // Every step in turn, without the wizard's rules about moving on.
            QSignalBlocker quiet(pages);
            for (int page = 0; page < pages->count(); ++page) {
                SCOPED_TRACE(page + 1);
                pages->setCurrentIndex(page);
                ExpectTabOrderFollowsLayout(window);
            }
        } else {
            ExpectTabOrderFollowsLayout(window);
        }
        window->hide();
    }
}

}  // namespace
