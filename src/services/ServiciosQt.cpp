/*
 * Shows messages, questions and file pickers with Qt's modal dialogs, each blocking its caller
 * until the user answers. The message methods end in caja, which has one OK button, and the
 * questions in siNo, which reports whether Sí was clicked. Both helpers and the file pickers take
 * their parent from ventanaActiva at the moment of opening.
 */
#include "services/ServiciosQt.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

// A modal dialog goes first, so that a box opened from it sits on top of it. With no active window
// the result is null and the box has no parent.
QWidget* ventanaActiva() {
    return QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                             : QApplication::activeWindow();
}

void caja(QMessageBox::Icon icono, const QString& titulo, const QString& texto) {
    // Los textos cortan renglones con CR solo (como el mensaje final de la generación) o con
    // CR LF; un rótulo de Qt sólo corta con LF.
    QString renglones = texto;
    // CR LF must go first: "a\r\nb" becomes "a\nb". In the other order the CR would turn into a
    // second LF and leave a blank line.
    renglones.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    renglones.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QMessageBox m(icono, titulo, renglones, QMessageBox::Ok, ventanaActiva());
    m.exec();
}

// Pregunta con Sí y No; Esc contesta No.
bool siNo(QMessageBox::Icon icono, const QString& titulo, const QString& texto, bool siPropuesto) {
    QMessageBox m(icono, titulo, texto, QMessageBox::NoButton, ventanaActiva());
    QPushButton* si = m.addButton(QStringLiteral("&Sí"), QMessageBox::YesRole);
    QPushButton* no = m.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
    m.setDefaultButton(siPropuesto ? si : no);
    // Closing the box from its title bar also counts as this button.
    m.setEscapeButton(no);
    m.exec();
    // With buttons added by hand, the value of exec() doesn't tell which one was pressed, so the
    // clicked button is compared.
    return m.clickedButton() == si;
}

}  // namespace

void MensajesQt::MostrarAdvertencia(const QString& texto) {
    caja(QMessageBox::Warning, kTituloAplicacion, texto);
}

void MensajesQt::MostrarError(const QString& texto) {
    caja(QMessageBox::Critical, kTituloAplicacion, texto);
}

void MensajesQt::MostrarInformacion(const QString& texto) {
    caja(QMessageBox::Information, kTituloAplicacion, texto);
}

// opcion only chooses which button Enter presses; the answer still depends on the click.
bool MensajesQt::Confirmar(const QString& texto, const QString& titulo, bool opcion) {
    // Para borrar se propone "No"; para sobrescribir, "Sí".
    return siNo(QMessageBox::Question, titulo, texto, opcion);
}

void CajaSistemaQt::Mostrar(const QString& texto, const QString& titulo, Icono icono) {
    // Icono::Ninguno keeps this initial value.
    QMessageBox::Icon i = QMessageBox::NoIcon;
    switch (icono) {
        case Icono::Informacion:
            i = QMessageBox::Information;
            break;
        case Icono::Exclamacion:
            i = QMessageBox::Warning;
            break;
        case Icono::Error:
            i = QMessageBox::Critical;
            break;
        case Icono::Ninguno:
            break;
    }
    caja(i, titulo, texto);
}

bool CajaSistemaQt::Preguntar(const QString& texto, const QString& titulo) {
    // Como la caja del sistema: Enter contesta Sí.
    return siNo(QMessageBox::NoIcon, titulo, texto, true);
}

QString DialogosArchivoQt::AbrirArchivo(const QString& titulo, const QString& filtro) {
    // The result is an empty string if the user cancels, as in the two pickers below.
    return QFileDialog::getOpenFileName(ventanaActiva(), titulo, QString(), filtro, nullptr,
                                        QFileDialog::ReadOnly);
}

QString DialogosArchivoQt::GuardarArchivo(const QString& titulo, const QString& filtro,
                                          const QString& propuesto) {
    // Qt itself asks before accepting the name of an existing file, since no option turns that
    // off.
    return QFileDialog::getSaveFileName(ventanaActiva(), titulo, propuesto, filtro);
}

QString DialogosArchivoQt::ElegirCarpeta(const QString& titulo, const QString& inicial) {
    return QFileDialog::getExistingDirectory(ventanaActiva(), titulo, inicial);
}
