// The wait window of the slow-process runner, and the display that shows it.
//
//   TWaitWindowDisplay display;
//   bool ok = RunSlowProcess(TaskReportJob, &request, message, "Printing Task",
//                            "Ventalo Competition", true, display, owner);
//
// The runner gives the job its first second behind the wait cursor; a job
// that outlasts it gets TForm_Esperar_Proceso, owned by the module's owner
// window, until it returns (or is given up as not responding).
//
// Thread rules: GUI thread only. The window reads the job's monitor through
// the runner's TProgressWatch on its timer.
#pragma once

#include <QDialog>
#include <memory>

#include "jobs/progress_display.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class TInputBlock;

class TForm_Esperar_Proceso : public QDialog {
    Q_OBJECT

public:
    explicit TForm_Esperar_Proceso(QWidget* owner);

    // Watches watch: caption and description shown, status text empty, bar
    // and Cancel hidden, the timer running every 500 ms until the window
    // closes. REQUIRES: watch outlives the window's modal run.
    void Watch(TProgressWatch& watch, const QString& caption, const QString& description);
    // Whether the watch gave up on the job.
    bool NotResponding() const;

    QLabel* LabelDescripcion;
    QLabel* LabelDescripcion2;
    QProgressBar* ProgressBarProceso;
    QPushButton* BotCancelar;
    QTimer* TimerVentanaEsperar;

public slots:
    // Escape does not close the window: it presses Cancel.
    void reject() override;

protected:
    // The frame has no close button; a close asked for all the same (by the
    // window manager's keys) is refused, and the job goes on. Cancel is the
    // one way to stop it, and it shows that it was pressed.
    void closeEvent(QCloseEvent* event) override;

private slots:
    void TimerVentanaEsperarTimer();
    void BotCancelarClick();

private:
    TProgressWatch* watch_ = nullptr;
};

// The runner's display in a desktop program: the wait cursor, then the wait
// window for the rest of the job.
//
// The GUI thread is never frozen: through the first second it goes on
// painting the windows and answering the job's messages, while the windows
// that were open when the job started take no input and no close request
// (as if the wait window were already up): a second report or a Cancel that
// closes the database must not start under the running job.
class TWaitWindowDisplay : public TProgressDisplay {
public:
    TWaitWindowDisplay();
    ~TWaitWindowDisplay() override;

    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    bool WaitForJob(const TJobWait& wait_done, std::chrono::milliseconds time) override;
    void RunModal(const DString& caption, const DString& description,
                  TProgressWatch& watch) override;
    void SetStatusText(const DString& text) override;
    void ShowProgress() override;
    void SetProgress(int position) override;
    void Close() override;

private:
    TForm_Esperar_Proceso* form_ = nullptr;
    // Keeps input from the windows open at BeginWaitCursor until
    // EndWaitCursor.
    std::unique_ptr<TInputBlock> input_block_;
};
