/*
 * Shows the backup copies in a grid and lets the user make one, restore a listed one or restore a
 * file picked from disk. Cargar fills the grid from copias_, and both restore paths meet in
 * restaurarArchivo, which asks, runs the restore and reports. The damaged-base flag, fixed at
 * construction, changes the whole flow: making copies is disabled, the list is checked for a
 * usable copy, and a successful restore closes the dialog instead of reloading it. Grid rows and
 * copias_ must keep the same order, because the selected row is used as an index into the list.
 */
#include "backup/frmRespaldos.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTableWidget>

#include "data/Sesion.h"
#include "ui_frmRespaldos.h"

namespace {

// Totals use -1 for unknown, so a negative value shows "?" while a real zero still shows 0.
// Spanish grouping turns 1234567 into 1.234.567.
QString textoTotal(qint64 valor) {
    return valor < 0 ? QStringLiteral("?") : QLocale(QLocale::Spanish).toString(valor);
}

// Divides by 1024 * 1024 as a floating-point number to keep one decimal: 1572864 bytes gives "1,5
// MB".
QString textoTamano(qint64 bytes) {
    return QStringLiteral("%1 MB").arg(
        QLocale(QLocale::Spanish).toString(bytes / 1048576.0, 'f', 1));
}

}  // namespace

frmRespaldos::frmRespaldos(Sesion& sesion, bool baseDanada, QWidget* padre)
    : QDialog(padre),
      sesion_(sesion),
      danada_(baseDanada),
      ui_(std::make_unique<Ui::frmRespaldos>()) {
    ui_->setupUi(this);
    ui_->lblAviso->setText(
        danada_
            ? QStringLiteral("La base de datos Calix.mdb está dañada. Elija la copia a "
                             "restaurar: la primera es la más nueva que pasó la revisión.")
            : QStringLiteral("Las copias se hacen solas antes de importar, generar y eliminar "
                             "un lote, al primer arranque del día y al cerrar si hubo cambios."));
    // Con la base dañada no hay de qué respaldar: sólo se restaura.
    ui_->cmdRespaldar->setEnabled(!danada_);
    ui_->cmdRespaldar->setVisible(!danada_);
    ui_->cmdRestaurar->setDefault(danada_);
    connect(ui_->cmdRespaldar, &QPushButton::clicked, this, &frmRespaldos::Respaldar);
    connect(ui_->cmdRestaurar, &QPushButton::clicked, this, &frmRespaldos::Restaurar);
    connect(ui_->cmdOtro, &QPushButton::clicked, this, &frmRespaldos::RestaurarOtro);
    connect(ui_->grdRespaldos, &QTableWidget::itemSelectionChanged, this,
            [this] { ui_->cmdRestaurar->setEnabled(ui_->grdRespaldos->currentRow() >= 0); });
    // Runs after the connections, so the selection made while loading already reaches the handler
    // above.
    Cargar();
}

frmRespaldos::~frmRespaldos() = default;

QTableWidget* frmRespaldos::grilla() const {
    return ui_->grdRespaldos;
}

QPushButton* frmRespaldos::cmdRespaldar() const {
    return ui_->cmdRespaldar;
}

QPushButton* frmRespaldos::cmdRestaurar() const {
    return ui_->cmdRestaurar;
}

QPushButton* frmRespaldos::cmdOtro() const {
    return ui_->cmdOtro;
}

QPushButton* frmRespaldos::cmdCerrar() const {
    return ui_->cmdCerrar;
}

// Rebuilds copias_ and the grid together; call it after anything that may add or rotate copies.
void frmRespaldos::Cargar() {
    respaldo::Respaldos respaldos(sesion_);
    ui_->lblCarpeta->setText(QStringLiteral("Carpeta: ") +
                             QDir::toNativeSeparators(respaldos.Carpeta()));
    copias_ = respaldos.Listar();
    // One suffix per copy, parallel to copias_: whatever moves in one list must move in the other.
    QStringList estados(copias_.size());
    if (danada_) {
        // Se revisan de la más nueva a la más vieja hasta dar con una buena, que pasa adelante.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        for (int i = 0; i < copias_.size(); ++i) {
            if (respaldos.Revisar(copias_[i].ruta).isEmpty()) {
                // With A, B and C from newest to oldest, A failing and B passing, the order
                // becomes B (revisada), A (dañada), C. C keeps an empty suffix because the loop
                // stops before checking it. If none passes, the order stays as it was.
                copias_.move(i, 0);
                estados.move(i, 0);
                estados[0] = QStringLiteral(" (revisada)");
                break;
            }
            estados[i] = QStringLiteral(" (dañada)");
        }
        QApplication::restoreOverrideCursor();
    }
    ui_->grdRespaldos->setRowCount(static_cast<int>(copias_.size()));
    for (int i = 0; i < copias_.size(); ++i) {
        const respaldo::Respaldo& r = copias_[i];
        const QStringList celdas{r.momento.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")),
                                 respaldo::TextoMotivo(r.motivo) + estados[i],
                                 textoTotal(r.lotes),
                                 textoTotal(r.parcelas),
                                 textoTotal(r.cargadas),
                                 textoTotal(r.enviadas),
                                 textoTamano(r.bytes)};
        for (int c = 0; c < celdas.size(); ++c) {
            auto* celda = new QTableWidgetItem(celdas[c]);
            if (c >= 2) {
                celda->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
            // The table takes ownership of the item and deletes the one it replaces, so reloading
            // does not leak cells.
            ui_->grdRespaldos->setItem(i, c, celda);
        }
    }
    ui_->grdRespaldos->resizeColumnsToContents();
    if (!copias_.isEmpty()) {
        ui_->grdRespaldos->selectRow(0);
    }
    // Set explicitly because an empty list selects no row.
    ui_->cmdRestaurar->setEnabled(!copias_.isEmpty());
    ui_->grdRespaldos->setFocus();
}

void frmRespaldos::Respaldar() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const respaldo::Resultado r = respaldo::Respaldos(sesion_).Tomar(respaldo::Motivo::Pedido);
    QApplication::restoreOverrideCursor();
    if (!r.hecho) {
        sesion_.mensajes->MostrarError(r.error);
    } else {
        // The notice comes with a copy that was made, so it is shown in addition to the success
        // message.
        if (!r.aviso.isEmpty()) {
            sesion_.mensajes->MostrarAdvertencia(r.aviso);
        }
        sesion_.mensajes->MostrarInformacion(QStringLiteral("Copia hecha: ") +
                                             QDir::toNativeSeparators(r.ruta));
    }
    Cargar();
}

void frmRespaldos::Restaurar() {
    const int fila = ui_->grdRespaldos->currentRow();
    // currentRow() is -1 when no cell is current.
    if (fila < 0 || fila >= copias_.size()) {
        return;
    }
    const respaldo::Respaldo& r = copias_[fila];
    restaurarArchivo(r.ruta, QStringLiteral("la copia del %1 (%2)")
                                 .arg(r.momento.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")),
                                      respaldo::TextoMotivo(r.motivo)));
}

void frmRespaldos::RestaurarOtro() {
    const QString archivo = sesion_.dialogos->AbrirArchivo(
        QStringLiteral("Copia de respaldo a restaurar"),
        QStringLiteral("Bases de Calix (*.mdb);;Todos los archivos (*)"));
    if (!archivo.isEmpty()) {
        restaurarArchivo(archivo, QDir::toNativeSeparators(archivo));
    }
}

// Returns true only when the restore finished. archivo may refer to a path inside copias_, which
// Cargar replaces, so it must not be read after reloading.
bool frmRespaldos::restaurarArchivo(const QString& archivo, const QString& descripcion) {
    respaldo::Respaldos respaldos(sesion_);
    QString pregunta = danada_
                           ? QStringLiteral(
                                 "Se pondrá %1 en lugar de la base dañada, que quedará apartada en "
                                 "la carpeta de respaldos. ¿Desea continuar?")
                                 .arg(descripcion)
                           : QStringLiteral(
                                 "Se reemplazará la base actual por %1. Antes se hará una copia de "
                                 "la base actual. ¿Desea continuar?")
                                 .arg(descripcion);
    // Informative only: Restaurar works the list out again with the database locked. A damaged
    // base is not queried.
    const QStringList paquetes = danada_ ? QStringList() : respaldos.PaquetesPosteriores(archivo);
    if (!paquetes.isEmpty()) {
        pregunta += QStringLiteral("\r\n\r\n") + respaldo::TextoPaquetesPosteriores(paquetes);
    }
    if (!sesion_.mensajes->Confirmar(pregunta, QStringLiteral("Restaurar"), false)) {
        return false;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const respaldo::Resultado r =
        danada_ ? respaldos.RestaurarDanada(archivo) : respaldos.Restaurar(archivo);
    QApplication::restoreOverrideCursor();
    if (!r.hecho) {
        sesion_.mensajes->MostrarError(r.error);
        // A failed restore may already have copied the current base, so the list is read again.
        Cargar();
        return false;
    }
    restaurada_ = true;
    // r.ruta is not the restored file: it is the damaged base set aside, or the copy taken just
    // before replacing the current one.
    sesion_.mensajes->MostrarInformacion(
        QStringLiteral("Se restauró %1.").arg(descripcion) +
        (danada_ ? QStringLiteral(" La base dañada quedó en ") + QDir::toNativeSeparators(r.ruta) +
                       QLatin1Char('.')
                 : QStringLiteral(" La base anterior quedó en ") +
                       QDir::toNativeSeparators(r.ruta) + QLatin1Char('.')));
    if (danada_) {
        accept();
        return true;
    }
    Cargar();
    return true;
}
