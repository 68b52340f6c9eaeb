#include "tools/host/dialogsupport.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <exception>

#include "base/exception.h"

namespace {

constexpr const char* kTitle = "Ventalo Host";

QString Choose(QWidget* parent, const QString& name, const QString& title, const QString& filter,
               bool save, const QString& suggested) {
    QFileDialog dialog(parent, title, suggested, filter);
    dialog.setObjectName(name);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().front();
}

}  // namespace

void ShowHostMessage(QWidget* parent, const QString& text, bool information) {
    QMessageBox box(information ? QMessageBox::Information : QMessageBox::Warning, kTitle, text,
                    QMessageBox::Ok, parent);
    box.setObjectName("HostMessage");
    box.exec();
}

bool AskHost(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Question, kTitle, text, QMessageBox::Yes | QMessageBox::No,
                    parent);
    box.setObjectName("HostQuestion");
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

QString ChooseFileToOpen(QWidget* parent, const QString& name, const QString& title,
                         const QString& filter) {
    return Choose(parent, name, title, filter, false, QString());
}

QString ChooseFileToSave(QWidget* parent, const QString& name, const QString& title,
                         const QString& filter, const QString& suggested) {
    return Choose(parent, name, title, filter, true, suggested);
}

QPushButton* AddSaveAndCancel(QDialog* dialog, QBoxLayout* layout, std::function<bool()> save) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, dialog);
    QPushButton* save_button = buttons->button(QDialogButtonBox::Save);
    save_button->setObjectName("ButtonSave");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("ButtonCancel");
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, [dialog, save] {
        if (save()) dialog->accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    return save_button;
}

std::unique_ptr<TConnectionBackend> OpenCompetitionFile(const QString& path) {
    QByteArray file = path.toUtf8();
    return OpenSqliteBackend(DString(file.constData()));
}

QString CurrentErrorText() {
    DString text;
    CurrentExceptionText(text);
    return QString::fromUtf8(text.Text());
}

void ForgetCellWidgets(QTableWidget* table) {
    for (int r = 0; r < table->rowCount(); ++r) {
        for (int c = 0; c < table->columnCount(); ++c) {
            if (QWidget* w = table->cellWidget(r, c)) w->setObjectName(QString());
        }
    }
}
