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
#include "services/ModeloVentana.h"
#include "services/Ventanas.h"

bool frmControl::teclaDeCarga(QObject* objeto, QKeyEvent* tecla) {
    const int k = tecla->key();
    if (objeto == dbgParcela_) {
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            modificarDesdeGrilla();
            return true;
        }
        return false;
    }
    // Las letras valen solas o con mayúscula; Alt y Ctrl quedan para los atajos.
    if (tecla->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) {
        return false;
    }
    const qsizetype estado = chkEstado_.indexOf(qobject_cast<QCheckBox*>(objeto));
    const bool enActividad = opActividad_.contains(qobject_cast<QRadioButton*>(objeto));
    // El número sólo toma dígitos: ahí las letras del estado y de la actividad valen sin salir
    // del campo. En los grupos valen las de los dos, y también los dígitos del grupo.
    if (estado < 0 && !enActividad && objeto != txtNro_) {
        return false;
    }
    const int letras[] = {Qt::Key_B, Qt::Key_E, Qt::Key_C};
    const int digitos[] = {Qt::Key_1, Qt::Key_2, Qt::Key_3};
    for (int i = 0; i < 3; ++i) {
        if (k == letras[i] || (estado >= 0 && k == digitos[i])) {
            chkEstado_[i]->toggle();
            return true;
        }
    }
    QRadioButton* elegida = nullptr;
    if (k == Qt::Key_S || (enActividad && k == Qt::Key_1)) {
        elegida = opActividad_[0];
    } else if (k == Qt::Key_N || (enActividad && k == Qt::Key_2)) {
        elegida = opActividad_[1];
    }
    if (elegida) {
        // En la actividad el foco acompaña a la opción; desde otro campo se queda donde está.
        elegida->setChecked(true);
        if (enActividad) {
            elegida->setFocus(Qt::OtherFocusReason);
        }
        return true;
    }
    if (estado >= 0) {
        // El estado es una sola parada: las flechas recorren sus casillas.
        const bool atras = k == Qt::Key_Left || k == Qt::Key_Up;
        if (!atras && k != Qt::Key_Right && k != Qt::Key_Down) {
            return false;
        }
        // En los extremos la flecha no sale del grupo: para eso está Tab.
        const qsizetype otra = estado + (atras ? -1 : 1);
        if (otra >= 0 && otra < chkEstado_.size()) {
            chkEstado_[otra]->setFocus(Qt::OtherFocusReason);
        }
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
        sesion_.mensajes->MostrarAdvertencia(
            QStringLiteral("Todavía no se guardó ningún domicilio en esta ventana: no hay uno "
                           "para repetir."));
        return;
    }
    const captura::Domicilio& d = *ultimoGuardado_;
    txtCalle_->setText(d.calle);
    callesOfrecidas_.clear();
    calleSugerida_ = false;
    chkMedio_->setChecked(false);
    // El código y la localidad se eligen sólo si son del partido de esta parcela.
    seleccionarCodigo(d.codigoPostal);
    if (cboCPostal_->currentIndex() >= 0) {
        llenarLocalidades(captura::ConsultaLocalidadesDeCodigo(partido_, d.codigoPostal),
                          d.codigoLocalidad);
        acotadas_ = true;
    } else {
        llenarLocalidades(captura::ConsultaLocalidades(partido_), d.codigoLocalidad);
        acotadas_ = false;
    }
    txtNro_->setFocus(Qt::ShortcutFocusReason);
    txtNro_->selectAll();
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
        // La calle tomada queda como está cargada, con sus mayúsculas y acentos.
        txtCalle_->setText(callesOfrecidas_[calleOfrecida_]);
        calleSugerida_ = false;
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
