#include "ui/esperar_proceso.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <chrono>

#include "api/module.h"
#include "ui/messagebox.h"
#include "ui/qtext.h"

// Swallows the user's input and close requests addressed to the windows
// that were open when it was made.
class TInputBlock : public QObject {
public:
    TInputBlock() {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible()) blocked_.insert(window);
        }
        qApp->installEventFilter(this);
    }
    ~TInputBlock() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!IsInput(event->type()) || !watched->isWidgetType()) return false;
        if (!blocked_.contains(static_cast<QWidget*>(watched)->window())) return false;
        // A close event left accepted would still close the window.
        event->ignore();
        return true;
    }

private:
    static bool IsInput(QEvent::Type type) {
        switch (type) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
            case QEvent::Shortcut:
            case QEvent::Wheel:
            case QEvent::ContextMenu:
            case QEvent::Close:
                return true;
            default:
                return false;
        }
    }

    QSet<QWidget*> blocked_;
};

TForm_Esperar_Proceso::TForm_Esperar_Proceso(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName("Form_Esperar_Proceso");
    setFixedSize(405, 130);

    LabelDescripcion = new QLabel(this);
    LabelDescripcion->setObjectName("LabelDescripcion");
    LabelDescripcion->setWordWrap(true);
    LabelDescripcion->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LabelDescripcion->setGeometry(6, 6, 393, 49);

    LabelDescripcion2 = new QLabel(this);
    LabelDescripcion2->setObjectName("LabelDescripcion2");
    // Two lines: a task's name may follow the status.
    LabelDescripcion2->setWordWrap(true);
    LabelDescripcion2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LabelDescripcion2->setGeometry(6, 55, 393, 32);

    ProgressBarProceso = new QProgressBar(this);
    ProgressBarProceso->setObjectName("ProgressBarProceso");
    ProgressBarProceso->setTextVisible(false);
    ProgressBarProceso->setRange(0, TProgressDisplay::kProgressMax);
    ProgressBarProceso->setValue(0);
    ProgressBarProceso->setGeometry(6, 88, 393, 12);

    BotCancelar = new QPushButton("Cancel", this);
    BotCancelar->setObjectName("BotCancelar");
    BotCancelar->setAutoDefault(false);
    BotCancelar->setGeometry(165, 103, 75, 24);
    connect(BotCancelar, &QPushButton::clicked, this, &TForm_Esperar_Proceso::BotCancelarClick);

    TimerVentanaEsperar = new QTimer(this);
    TimerVentanaEsperar->setObjectName("TimerVentanaEsperar");
    TimerVentanaEsperar->setInterval(static_cast<int>(TProgressDisplay::kTickInterval.count()));
    connect(TimerVentanaEsperar, &QTimer::timeout, this,
            &TForm_Esperar_Proceso::TimerVentanaEsperarTimer);
}

void TForm_Esperar_Proceso::Watch(TProgressWatch& watch, const QString& caption,
                                  const QString& description) {
    watch_ = &watch;
    setWindowTitle(caption);
    LabelDescripcion->setText(description);
    LabelDescripcion2->setText(QString());
    ProgressBarProceso->hide();
    BotCancelar->hide();
    BotCancelar->setEnabled(true);
    TimerVentanaEsperar->start();
}

bool TForm_Esperar_Proceso::NotResponding() const {
    return watch_ != nullptr && watch_->NotResponding();
}

void TForm_Esperar_Proceso::reject() {
    if (BotCancelar->isVisible() && BotCancelar->isEnabled()) BotCancelar->click();
}

void TForm_Esperar_Proceso::closeEvent(QCloseEvent* event) { event->ignore(); }

void TForm_Esperar_Proceso::TimerVentanaEsperarTimer() {
    RunGuarded([this] {
        if (watch_ != nullptr) watch_->Tick();
    });
}

void TForm_Esperar_Proceso::BotCancelarClick() {
    RunGuarded([this] {
        BotCancelar->setEnabled(false);
        if (watch_ != nullptr) watch_->CancelPressed();
    });
}

TWaitWindowDisplay::TWaitWindowDisplay() = default;

TWaitWindowDisplay::~TWaitWindowDisplay() = default;

void TWaitWindowDisplay::BeginWaitCursor() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    input_block_ = std::make_unique<TInputBlock>();
}

void TWaitWindowDisplay::EndWaitCursor() {
    input_block_.reset();
    QApplication::restoreOverrideCursor();
}

bool TWaitWindowDisplay::WaitForJob(const TJobWait& wait_done, std::chrono::milliseconds time) {
    constexpr auto kSlice = std::chrono::milliseconds(20);
    auto end = std::chrono::steady_clock::now() + time;
    while (!wait_done(kSlice)) {
        if (std::chrono::steady_clock::now() >= end) return false;
        QApplication::processEvents(QEventLoop::AllEvents, static_cast<int>(kSlice.count()));
    }
    return true;
}

void TWaitWindowDisplay::RunModal(const DString& caption, const DString& description,
                                  TProgressWatch& watch) {
    TForm_Esperar_Proceso form(OwnerWindow());
    form_ = &form;
    form.Watch(watch, ToQString(caption), ToQString(description));
    form.exec();
    form.TimerVentanaEsperar->stop();
    form_ = nullptr;
}

void TWaitWindowDisplay::SetStatusText(const DString& text) {
    if (form_ != nullptr) form_->LabelDescripcion2->setText(ToQString(text));
}

void TWaitWindowDisplay::ShowProgress() {
    if (form_ == nullptr) return;
    form_->ProgressBarProceso->show();
    form_->BotCancelar->show();
}

void TWaitWindowDisplay::SetProgress(int position) {
    if (form_ != nullptr) form_->ProgressBarProceso->setValue(position);
}

void TWaitWindowDisplay::Close() {
    if (form_ != nullptr) form_->accept();
}
