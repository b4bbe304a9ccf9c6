// La carga de corrido: teclas que llevan de una parcela a la siguiente sin salir del teclado
// (Ctrl+Intro, Ctrl+D, F3, letras del estado y la actividad) y la calle completada.
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>

#include "capture/CallesCargadas.h"
#include "capture/GrillaParcelas.h"
#include "capture/ListadoParcelas.h"
#include "capture/PreferenciasCarga.h"
#include "capture/frmControl.h"
#include "data/GeneraBase.h"
#include "data/Sesion.h"
#include "parcel/CapturaParcela.h"
#include "parcel/UltimoDomicilio.h"
#include "services/ModeloVentana.h"
#include "services/Ventanas.h"

bool frmControl::teclaDeCarga(QObject* objeto, QKeyEvent* tecla) {
    // Las letras del estado y de la actividad las atiende el domicilio (DomicilioParcela).
    const int k = tecla->key();
    if (objeto == dbgParcela_ && (k == Qt::Key_Return || k == Qt::Key_Enter)) {
        modificarDesdeGrilla();
        return true;
    }
    return false;
}

bool frmControl::teclaDeCorrido(QKeyEvent* tecla) {
    const int k = tecla->key();
    const auto mods = tecla->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::ControlModifier && (k == Qt::Key_Return || k == Qt::Key_Enter)) {
        if (estado_ == Editando && !fraBusqueda_->isVisible()) {
            desdeTecla_.start();
            aceptarYSeguir();
        }
        return true;
    }
    if (mods == Qt::ControlModifier && k == Qt::Key_D) {
        if (estado_ == Editando) {
            repetirDomicilio();
        }
        return true;
    }
    if (mods == Qt::NoModifier && k == Qt::Key_F3) {
        siguientePendiente();
        return true;
    }
    return false;
}

int frmControl::buscarSinCargar(int desde) const {
    return listado_->Buscar(QLatin1String(kParcelasSinCargar), {}, desde);
}

void frmControl::aceptarYSeguir() {
    const int antes = filaActual();
    try {
        if (aceptar()) {
            seguirCargando(antes, filaActual());
        }
    } catch (const ErrorBase& e) {
        sesion_.mensajes->MostrarError(e.descripcion());
    }
}

void frmControl::seguirCargando(int antes, int ahora) {
    // Si la guardada cambió de lugar en el orden (por "Cargado"), la que le seguía quedó en su
    // lugar o, si la guardada pasó adelante, donde estaba.
    const int desde = ahora > antes ? antes : antes + 1;
    const int fila = buscarSinCargar(desde);
    if (fila < 0) {
        sesion_.mensajes->MostrarInformacion(
            QStringLiteral("No hay más parcelas sin cargar hasta el final del listado."));
        return;
    }
    irAFila(fila);
    modificar();
    anotarTiempo();
}

void frmControl::siguientePendiente() {
    if (estado_ == Editando) {
        return;
    }
    if (fraBusqueda_->isVisible()) {
        mostrarBusqueda(false);
    }
    try {
        const int actual = filaActual();
        int fila = siguienteDeSusPlanillas(actual);
        if (fila < 0 && actual > 0) {
            fila = buscarSinCargar(0);  // sigue desde el principio
        }
        if (fila < 0) {
            sesion_.mensajes->MostrarInformacion(
                QStringLiteral("No quedan parcelas sin cargar en el listado."));
        } else {
            irAFila(fila);
        }
    } catch (const ErrorBase& e) {
        sesion_.mensajes->MostrarError(e.descripcion());
    }
    dbgParcela_->setFocus();
}

void frmControl::repetirDomicilio() {
    if (!ultimoGuardado_) {
        // Lo último que el operador guardó en el lote antes de abrir la ventana.
        try {
            ultimoGuardado_ = captura::UltimoDomicilio(sesion_);
        } catch (const ErrorBase&) {
            // Sin la base no hay qué repetir: lo dice el aviso de abajo.
        }
    }
    if (!ultimoGuardado_) {
        sesion_.mensajes->MostrarAdvertencia(
            QStringLiteral("Todavía no guardó ningún domicilio en este Varesta: no hay uno "
                           "para repetir."));
        return;
    }
    const captura::Domicilio& d = *ultimoGuardado_;
    txtCalle_->setText(d.calle);
    callesOfrecidas_.clear();
    calleSugerida_ = false;
    chkMedio_->setChecked(false);
    elegirCodigoYLocalidad(d.codigoPostal, d.codigoLocalidad);
    codigoPropuesto_ = false;
    txtNro_->setFocus(Qt::ShortcutFocusReason);
    txtNro_->selectAll();
}

void frmControl::elegirCodigoYLocalidad(qint32 codigo, qint32 localidad) {
    // El código y la localidad se eligen sólo si son del partido de esta parcela.
    seleccionarCodigo(codigo);
    if (cboCPostal_->currentIndex() >= 0) {
        llenarLocalidades(captura::ConsultaLocalidadesDeCodigo(partido_, codigo), localidad);
        acotadas_ = true;
    } else {
        llenarLocalidades(captura::ConsultaLocalidades(partido_), localidad);
        acotadas_ = false;
    }
}

void frmControl::proponerCodigo() {
    if (estado_ != Editando) {
        return;
    }
    // Lo que el operador eligió para esta parcela, o lo que ya tenía guardado, no se toca; lo
    // propuesto por otra calle sí.
    const bool vacios = cboCPostal_->currentIndex() < 0 &&
                        cboCPostal_->currentText().trimmed().isEmpty() &&
                        cboLocalidad_->currentIndex() < 0;
    if ((!vacios && !codigoPropuesto_) ||
        (codigoPropuesto_ && txtCalle_->text() == callePropuesta_)) {
        return;
    }
    std::optional<captura::CodigoDeCalle> codigo;
    try {
        codigo = captura::CodigoDeLaCalle(sesion_, partido_, txtCalle_->text());
        // Una calle desconocida, o un código que ya no es del partido, no cambian nada.
        if (!codigo || CFormularioVentanas::BuscarEnCombo(QString::number(codigo->codigoPostal),
                                                          cboCPostal_) < 0) {
            return;
        }
        elegirCodigoYLocalidad(codigo->codigoPostal, codigo->codigoLocalidad);
    } catch (const ErrorBase&) {
        // Sin la propuesta se carga igual: no hace falta avisar.
        return;
    }
    codigoPropuesto_ = true;
    callePropuesta_ = txtCalle_->text();
}

void frmControl::fijarCargaContinua(bool valor) {
    captura::GuardarCargaContinua(sesion_, valor);
}

void frmControl::completarCalle() {
    const QString texto = txtCalle_->text();
    const bool alFinal = txtCalle_->cursorPosition() == texto.size();
    callesOfrecidas_.clear();
    calleOfrecida_ = -1;
    calleSugerida_ = false;
    calleEscrita_ = texto;
    if (borrandoCalle_ || !alFinal || texto.isEmpty()) {
        return;
    }
    try {
        callesOfrecidas_ = captura::CallesParecidas(sesion_, partido_, texto);
    } catch (const ErrorBase&) {
        // Sin completar se escribe igual: no hace falta avisar.
        return;
    }
    mostrarCalleOfrecida(0);
}

void frmControl::mostrarCalleOfrecida(int paso) {
    if (callesOfrecidas_.isEmpty()) {
        return;
    }
    const auto n = static_cast<int>(callesOfrecidas_.size());
    calleOfrecida_ = calleOfrecida_ < 0 ? 0 : ((calleOfrecida_ + paso) % n + n) % n;
    const QString& calle = callesOfrecidas_[calleOfrecida_];
    if (paso != 0) {
        // Elegida con las flechas: queda como está cargada.
        txtCalle_->setText(calle);
        calleSugerida_ = false;
        return;
    }
    // Lo escrito queda tal cual y lo que falta de la calle se ve marcado: no es de nadie hasta
    // que se lo toma.
    const qsizetype escrito = qMin(calleEscrita_.size(), calle.size());
    if (escrito == calle.size()) {
        return;
    }
    txtCalle_->setText(calleEscrita_.left(escrito) + calle.mid(escrito));
    txtCalle_->setSelection(static_cast<int>(escrito), static_cast<int>(calle.size() - escrito));
    calleSugerida_ = true;
}

bool frmControl::teclaDeCalle(QKeyEvent* tecla) {
    const int k = tecla->key();
    const bool sola = (tecla->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const bool borrar = k == Qt::Key_Backspace || k == Qt::Key_Delete;
    if (sola && (k == Qt::Key_Up || k == Qt::Key_Down) && !callesOfrecidas_.isEmpty()) {
        mostrarCalleOfrecida(k == Qt::Key_Down ? 1 : -1);
        return true;
    }
    if (!calleSugerida_) {
        borrandoCalle_ = borrar;
        return false;
    }
    switch (k) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
            return false;
        default:
            break;
    }
    if (sola && (k == Qt::Key_Right || k == Qt::Key_End)) {
        // La calle tomada queda como está cargada, con sus mayúsculas y acentos, y trae su
        // código postal y su localidad.
        txtCalle_->setText(callesOfrecidas_[calleOfrecida_]);
        calleSugerida_ = false;
        proponerCodigo();
        return true;
    }
    // Borrar quita lo ofrecido y nada más; las demás teclas siguen sobre lo escrito.
    dejarCalleEscrita();
    borrandoCalle_ = borrar;
    return borrar;
}

void frmControl::dejarCalleEscrita() {
    if (!calleSugerida_) {
        return;
    }
    calleSugerida_ = false;
    if (estado_ == Editando) {
        txtCalle_->setText(calleEscrita_);
    }
}

void frmControl::anotarTiempo() {
    if (registroTiempos_.isEmpty() || !desdeTecla_.isValid()) {
        return;
    }
    // Lista para escribir es cuando ya se atendió todo lo que quedó pendiente.
    QTimer::singleShot(0, this, [this] {
        QFile archivo(registroTiempos_);
        if (archivo.open(QIODevice::Append | QIODevice::Text)) {
            archivo.write(QByteArray::number(desdeTecla_.nsecsElapsed() / 1e6, 'f', 2) + '\n');
        }
        desdeTecla_.invalidate();
    });
}
