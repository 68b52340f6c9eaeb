#include "ui/esperar_proceso.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "api/module.h"
#include "ui/messagebox.h"
#include "ui/qtext.h"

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

void TWaitWindowDisplay::BeginWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

void TWaitWindowDisplay::EndWaitCursor() { QApplication::restoreOverrideCursor(); }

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
