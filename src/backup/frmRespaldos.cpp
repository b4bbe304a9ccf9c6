#include "backup/frmRespaldos.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "data/Sesion.h"

namespace {

QString textoTotal(qint64 valor) {
    return valor < 0 ? QStringLiteral("?") : QLocale(QLocale::Spanish).toString(valor);
}

QString textoTamano(qint64 bytes) {
    return QStringLiteral("%1 MB").arg(
        QLocale(QLocale::Spanish).toString(bytes / 1048576.0, 'f', 1));
}

}  // namespace

frmRespaldos::frmRespaldos(Sesion& sesion, bool baseDanada, QWidget* padre)
    : QDialog(padre), sesion_(sesion), danada_(baseDanada) {
    setObjectName(QStringLiteral("frmRespaldos"));
    setWindowTitle(QStringLiteral("Copias de respaldo"));
    setSizeGripEnabled(true);

    auto* lblAviso = new QLabel(
        danada_
            ? QStringLiteral("La base de datos Calix.mdb está dañada. Elija la copia a "
                             "restaurar: la primera es la más nueva que pasó la revisión.")
            : QStringLiteral("Las copias se hacen solas antes de importar, generar y eliminar "
                             "un lote, al primer arranque del día y al cerrar si hubo cambios."),
        this);
    lblAviso->setObjectName(QStringLiteral("lblAviso"));
    lblAviso->setWordWrap(true);
    lblCarpeta_ = new QLabel(this);
    lblCarpeta_->setObjectName(QStringLiteral("lblCarpeta"));

    auto* lblLista = new QLabel(QStringLiteral("&Copias:"), this);
    grdRespaldos_ = new QTableWidget(0, 5, this);
    grdRespaldos_->setObjectName(QStringLiteral("grdRespaldos"));
    grdRespaldos_->setHorizontalHeaderLabels({QStringLiteral("Fecha"), QStringLiteral("Motivo"),
                                              QStringLiteral("Lotes"), QStringLiteral("Parcelas"),
                                              QStringLiteral("Tamaño")});
    grdRespaldos_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdRespaldos_->setSelectionMode(QAbstractItemView::SingleSelection);
    grdRespaldos_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdRespaldos_->verticalHeader()->hide();
    grdRespaldos_->horizontalHeader()->setStretchLastSection(true);
    grdRespaldos_->setMinimumSize(560, 240);
    lblLista->setBuddy(grdRespaldos_);

    cmdRespaldar_ = new QPushButton(QStringLiteral("&Respaldar ahora"), this);
    cmdRespaldar_->setObjectName(QStringLiteral("cmdRespaldar"));
    cmdRestaurar_ = new QPushButton(QStringLiteral("Res&taurar"), this);
    cmdRestaurar_->setObjectName(QStringLiteral("cmdRestaurar"));
    cmdOtro_ = new QPushButton(QStringLiteral("&Otro archivo..."), this);
    cmdOtro_->setObjectName(QStringLiteral("cmdOtro"));
    cmdCerrar_ = new QPushButton(QStringLiteral("C&errar"), this);
    cmdCerrar_->setObjectName(QStringLiteral("cmdCerrar"));
    cmdRespaldar_->setEnabled(!danada_);
    cmdRespaldar_->setVisible(!danada_);
    for (QPushButton* b : {cmdRespaldar_, cmdRestaurar_, cmdOtro_, cmdCerrar_}) {
        b->setAutoDefault(false);
    }
    cmdRestaurar_->setDefault(danada_);
    connect(cmdRespaldar_, &QPushButton::clicked, this, &frmRespaldos::Respaldar);
    connect(cmdRestaurar_, &QPushButton::clicked, this, &frmRespaldos::Restaurar);
    connect(cmdOtro_, &QPushButton::clicked, this, &frmRespaldos::RestaurarOtro);
    connect(cmdCerrar_, &QPushButton::clicked, this, &QDialog::reject);
    connect(grdRespaldos_, &QTableWidget::itemSelectionChanged, this,
            [this] { cmdRestaurar_->setEnabled(grdRespaldos_->currentRow() >= 0); });

    auto* botones = new QHBoxLayout;
    botones->addWidget(cmdRespaldar_);
    botones->addWidget(cmdRestaurar_);
    botones->addWidget(cmdOtro_);
    botones->addStretch();
    botones->addWidget(cmdCerrar_);
    auto* todo = new QVBoxLayout(this);
    todo->addWidget(lblAviso);
    todo->addWidget(lblCarpeta_);
    todo->addWidget(lblLista);
    todo->addWidget(grdRespaldos_, 1);
    todo->addLayout(botones);
    setTabOrder(grdRespaldos_, cmdRespaldar_);
    setTabOrder(cmdRespaldar_, cmdRestaurar_);
    setTabOrder(cmdRestaurar_, cmdOtro_);
    setTabOrder(cmdOtro_, cmdCerrar_);
    resize(680, 400);
    Cargar();
}

void frmRespaldos::Cargar() {
    respaldo::Respaldos respaldos(sesion_);
    lblCarpeta_->setText(QStringLiteral("Carpeta: ") +
                         QDir::toNativeSeparators(respaldos.Carpeta()));
    copias_ = respaldos.Listar();
    QStringList estados(copias_.size());
    if (danada_) {
        // Se revisan de la más nueva a la más vieja hasta dar con una buena, que pasa adelante.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        for (int i = 0; i < copias_.size(); ++i) {
            if (respaldos.Revisar(copias_[i].ruta).isEmpty()) {
                copias_.move(i, 0);
                estados.move(i, 0);
                estados[0] = QStringLiteral(" (revisada)");
                break;
            }
            estados[i] = QStringLiteral(" (dañada)");
        }
        QApplication::restoreOverrideCursor();
    }
    grdRespaldos_->setRowCount(static_cast<int>(copias_.size()));
    for (int i = 0; i < copias_.size(); ++i) {
        const respaldo::Respaldo& r = copias_[i];
        const QStringList celdas{r.momento.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")),
                                 respaldo::TextoMotivo(r.motivo) + estados[i], textoTotal(r.lotes),
                                 textoTotal(r.parcelas), textoTamano(r.bytes)};
        for (int c = 0; c < celdas.size(); ++c) {
            auto* celda = new QTableWidgetItem(celdas[c]);
            if (c >= 2) {
                celda->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
            grdRespaldos_->setItem(i, c, celda);
        }
    }
    grdRespaldos_->resizeColumnsToContents();
    if (!copias_.isEmpty()) {
        grdRespaldos_->selectRow(0);
    }
    cmdRestaurar_->setEnabled(!copias_.isEmpty());
    grdRespaldos_->setFocus();
}

void frmRespaldos::Respaldar() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const respaldo::Resultado r = respaldo::Respaldos(sesion_).Tomar(respaldo::Motivo::Pedido);
    QApplication::restoreOverrideCursor();
    if (!r.hecho) {
        sesion_.mensajes->MostrarError(r.error);
    } else {
        if (!r.aviso.isEmpty()) {
            sesion_.mensajes->MostrarAdvertencia(r.aviso);
        }
        sesion_.mensajes->MostrarInformacion(QStringLiteral("Copia hecha: ") +
                                             QDir::toNativeSeparators(r.ruta));
    }
    Cargar();
}

void frmRespaldos::Restaurar() {
    const int fila = grdRespaldos_->currentRow();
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
        Cargar();
        return false;
    }
    restaurada_ = true;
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
