// Ventana de carga: la parcela actual, su edición, la marca de no ubicada y las listas de
// códigos postales y localidades.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>

#include "capture/ListadoParcelas.h"
#include "capture/frmControl.h"
#include "data/Sesion.h"
#include "parcel/CapturaParcela.h"
#include "parcel/ReservaParcela.h"
#include "services/ModeloVentana.h"

namespace {

// Campos que muestran vacío un valor guardado 0.
const char* const kCerosVacios[] = {
    "txtCircunscripcion", "txtChacraN",  "txtQuintaN", "txtFraccionN",
    "txtManzanaN",        "txtParcelaN", "txtNro"};

const QString kSinRegistro = QStringLiteral("No Hay Registro Activo");

}  // namespace

QVariantMap frmControl::filaActualMap() const {
    QVariantMap fila;
    const int actual = filaActual();
    if (actual < 0) {
        return fila;
    }
    const QStringList& campos = listado_->Campos();
    for (int i = 0; i < campos.size(); ++i) {
        fila.insert(campos[i].toLower(), listado_->Valor(actual, i));
    }
    return fila;
}

void frmControl::mostrarParcela() {
    if (mostrando_ || estado_ == Editando) {
        return;
    }
    mostrando_ = true;
    try {
        const QVariantMap fila = filaActualMap();
        if (fila.isEmpty()) {
            CFormularioVentanas::LimpiarControles(this, QStringLiteral("fraDatos"), false);
            for (QLineEdit* c :
                 findChild<QWidget*>(QStringLiteral("fraInfo"))->findChildren<QLineEdit*>()) {
                c->clear();
            }
            fraDatos_->show();
        } else {
            CFormularioVentanas::MostrarRegistro(this, QStringLiteral("dtaControl"), fila,
                                                 QString(), false);
            FijarEstado(estado_);
            opActividad_[fila.value(QStringLiteral("par_actividad")).toBool() ? 0 : 1]->setChecked(
                true);
            fraDatos_->setVisible(!fila.value(QStringLiteral("par_noubicada")).toBool());
            const qint32 partido = fila.value(QStringLiteral("par_pdo")).toInt();
            if (partido != partido_ || txtNomPartido_->text().isEmpty()) {
                txtNomPartido_->setText(captura::NombrePartido(sesion_, partido));
            }
            // Las listas se rehacen sólo para otro partido o si quedaron acotadas a un código.
            const qint32 codigo = fila.value(QStringLiteral("par_codpo")).toInt();
            const qint32 localidad = fila.value(QStringLiteral("par_codloc")).toInt();
            if (partido != partido_ || acotadas_ || cboLocalidad_->count() == 0) {
                partido_ = partido;
                llenarCodigos(partido_, codigo);
                llenarLocalidades(captura::ConsultaLocalidades(partido_), localidad);
                acotadas_ = false;
            } else {
                seleccionarCodigo(codigo);
                cboLocalidad_->setCurrentIndex(
                    CFormularioVentanas::BuscarEnCombo(QString::number(localidad), cboLocalidad_));
            }
            // El 0 del número que puso la importación es "sin número"; el que guardó la carga
            // (la parcela ya tiene fecha) se ve, así se puede volver a aceptar sin escribirlo.
            const bool nroGuardado = !fila.value(QStringLiteral("par_fecha")).isNull();
            for (const char* nombre : kCerosVacios) {
                auto* c = findChild<QLineEdit*>(QString::fromLatin1(nombre));
                if (c && c->text().trimmed() == QLatin1String("0") &&
                    !(nroGuardado && c == txtNro_)) {
                    c->clear();
                }
            }
        }
    } catch (const ErrorBase& e) {
        sesion_.mensajes->MostrarError(e.descripcion());
    }
    // Un código 0 o -1 no es un código: se ve en blanco.
    const QString texto = cboCPostal_->currentText();
    if (texto == QLatin1String("0") || texto == QLatin1String("-1")) {
        cboCPostal_->setEditText(QString());
    }
    mostrando_ = false;
}

void frmControl::modificar() {
    const int fila = filaActual();
    if (!hayFilas() || fila < 0) {
        sesion_.mensajes->MostrarError(kSinRegistro);
        return;
    }
    // Se edita la fila como está ahora en la base, no como se leyó con el listado.
    const qint64 id = listado_->IdDeFila(fila);
    leida_ = captura::LeerParcela(sesion_, id);
    if (leida_.isEmpty()) {
        sesion_.mensajes->MostrarError(captura::kParcelaCambiada);
        return;
    }
    // La parcela queda tomada: otro puesto que la pida sabe enseguida quién la tiene.
    try {
        const captura::Reserva reserva = captura::ReservarParcela(sesion_, id);
        if (!reserva.tomada) {
            sesion_.mensajes->MostrarAdvertencia(captura::TextoReservada(reserva));
            return;
        }
    } catch (const ErrorBase& e) {
        sesion_.mensajes->MostrarError(e.descripcion());
        return;
    }
    listado_->Releer(fila);
    mostrarParcela();
    idEditado_ = id;
    nomenclaturaGuardada_ = listado_->Valor(fila, QStringLiteral("par_Nomen")).toString();
    fraDatos_->show();
    FijarEstado(Editando);
    acotadas_ = false;
    codigoPropuesto_ = false;
    alElegirCodigo();
    txtCalle_->setFocus();
}

bool frmControl::aceptar() {
    // Acep con el ratón o Alt+A no pasan por las teclas del campo.
    dejarCalleEscrita();
    proponerCodigo();
    // Un código escrito que no está en la lista del partido no es un campo vacío.
    if (cboCPostal_->currentIndex() < 0 && !cboCPostal_->currentText().trimmed().isEmpty()) {
        const QString partido = txtNomPartido_->text().trimmed();
        sesion_.mensajes->MostrarAdvertencia(captura::CodigoPostalAjeno(
            cboCPostal_->currentText(), partido.isEmpty() ? QString::number(partido_) : partido));
        cboCPostal_->setFocus();
        return false;
    }
    if (!CFormularioVentanas::ValidarDatos(this, datosFormulario_, QStringLiteral("fraDatos"),
                                           true)) {
        return false;
    }
    captura::Domicilio d;
    d.calle = txtCalle_->text();
    d.numero = txtNro_->text();
    d.medio = chkMedio_->isChecked();
    d.baldio = chkEstado_[0]->isChecked();
    d.edificado = chkEstado_[1]->isChecked();
    d.enConstruccion = chkEstado_[2]->isChecked();
    d.actividad = opActividad_[0]->isChecked();
    d.codigoPostal = datoElegido(cboCPostal_);
    d.codigoLocalidad = datoElegido(cboLocalidad_);
    d.localidad = cboLocalidad_->currentText();
    const QString rechazo = captura::ControlarDomicilio(d);
    if (!rechazo.isEmpty()) {
        sesion_.mensajes->MostrarError(rechazo);
        return false;
    }
    if (!confirmarPlanillaAprobada(idEditado_)) {
        return false;
    }
    try {
        captura::GuardarParcela(sesion_, idEditado_, leida_, d);
    } catch (const ErrorBase& e) {
        // Nada quedó escrito: lo cargado sigue en los campos para corregirlo.
        sesion_.mensajes->MostrarError(e.descripcion());
        return false;
    }
    ultimoGuardado_ = d;
    // Sólo cambió esta fila: vuelve a leerse y el motor le da su lugar en el orden del usuario.
    estado_ = Editado;
    const int fila = reubicar(filaActual());
    FijarEstado(Editado);
    ubicarParcela(idEditado_, fila);
    return true;
}

int frmControl::reubicar(int fila) {
    try {
        return listado_->Reubicar(fila);
    } catch (const ErrorBase& e) {
        // Lo guardado ya está: la fila se ve en su lugar de antes hasta la próxima lectura.
        listado_->Releer(fila);
        sesion_.mensajes->MostrarError(e.descripcion());
        return fila;
    }
}

void frmControl::cancelar() {
    captura::LiberarParcela(sesion_, idEditado_);
    const qint32 localidad = cboLocalidad_->currentIndex() >= 0 ? datoElegido(cboLocalidad_) : 0;
    FijarEstado(Editado);
    if (acotadas_) {
        llenarLocalidades(captura::ConsultaLocalidades(partido_), localidad);
        acotadas_ = false;
    }
    // Vuelve a mostrar lo guardado.
    listado_->Releer(filaActual());
    ubicarParcela(idEditado_, filaActual());
}

void frmControl::ubicarParcela(qint64 id, int fila) {
    // Primero por la nomenclatura guardada, como la buscaría el usuario; si la edición la
    // cambió o se repite, por la fila misma.
    if (listado_->IdDeFila(fila) != id) {
        const captura::Criterio c = captura::CriterioNomenclatura(nomenclaturaGuardada_);
        try {
            fila = listado_->Buscar(c.sql, c.parametros, 0);
        } catch (const ErrorBase&) {
            fila = -1;  // sin el motor, por la fila misma
        }
        if (listado_->IdDeFila(fila) != id) {
            fila = listado_->FilaDeId(id);
        }
    }
    if (fila < 0) {
        fila = hayFilas() ? 0 : -1;
    }
    if (fila == filaActual()) {
        mostrarParcela();
    } else {
        irAFila(fila);
    }
    dbgParcela_->setFocus();
}

void frmControl::noUbicada() {
    const int fila = filaActual();
    if (!hayFilas() || fila < 0) {
        sesion_.mensajes->MostrarError(kSinRegistro);
        return;
    }
    if (!sesion_.cajas->Preguntar(QStringLiteral("Confirma Marcar la Parcela Como NO UBICADA"),
                                  QStringLiteral("Atención !!!"))) {
        return;
    }
    const qint64 id = listado_->IdDeFila(fila);
    if (!confirmarPlanillaAprobada(id)) {
        return;
    }
    captura::MarcarNoUbicada(sesion_, id);
    // La grilla muestra enseguida la marca, aunque el orden dependa de ella.
    ubicarParcela(id, reubicar(fila));
}

// Listas.

qint32 frmControl::datoElegido(const QComboBox* lista) const {
    return lista->currentIndex() >= 0 ? lista->currentData().toInt() : 0;
}

void frmControl::llenarCodigos(qint32 partido, qint32 seleccion) {
    const QSignalBlocker bloqueo(cboCPostal_);
    cboCPostal_->clear();
    CFormularioVentanas::LlenarCombo(
        sesion_.conexionSistema, captura::ConsultaCodigosPostales(partido), cboCPostal_,
        QStringLiteral("id_CPostal"), true, QStringLiteral("id_CPostal"));
    seleccionarCodigo(seleccion);
}

void frmControl::seleccionarCodigo(qint32 codigo) {
    const QSignalBlocker bloqueo(cboCPostal_);
    const int i = CFormularioVentanas::BuscarEnCombo(QString::number(codigo), cboCPostal_);
    cboCPostal_->setCurrentIndex(i);
    if (i < 0) {
        cboCPostal_->setEditText(QString());
    }
}

void frmControl::llenarLocalidades(const QString& consulta, qint32 seleccion) {
    const QSignalBlocker bloqueo(cboLocalidad_);
    cboLocalidad_->clear();
    CFormularioVentanas::LlenarCombo(sesion_.conexionSistema, consulta, cboLocalidad_,
                                     QStringLiteral("T_Localidad"), true,
                                     QStringLiteral("Id_Localidad"));
    cboLocalidad_->setCurrentIndex(seleccion > 0 ? CFormularioVentanas::BuscarEnCombo(
                                                       QString::number(seleccion), cboLocalidad_)
                                                 : -1);
}

void frmControl::alElegirCodigo() {
    if (cboCPostal_->currentIndex() < 0) {
        return;
    }
    try {
        const qint32 codigo = datoElegido(cboCPostal_);
        QString consulta;
        if (estado_ != Editado) {
            consulta = captura::ConsultaLocalidadesDeCodigo(partido_, codigo);
            acotadas_ = true;
        } else {
            if (!acotadas_) {
                return;
            }
            consulta = captura::ConsultaLocalidades(partido_);
            acotadas_ = false;
        }
        const qint32 recordada =
            cboLocalidad_->currentIndex() >= 0 ? datoElegido(cboLocalidad_) : 0;
        llenarLocalidades(consulta, recordada);
        elegirLocalidadUnica();
    } catch (const ErrorBase&) {
        // Como en la elección de la lista: un paso que falla no detiene la carga.
    }
}

void frmControl::alElegirLocalidad() {
    if (cboLocalidad_->currentIndex() < 0) {
        return;
    }
    try {
        const qint32 localidad = datoElegido(cboLocalidad_);
        const qint32 codigo = captura::CodigoPostalDeLocalidad(sesion_, partido_, localidad,
                                                               datoElegido(cboCPostal_));
        const int antes = cboCPostal_->currentIndex();
        seleccionarCodigo(codigo);
        if (cboCPostal_->currentIndex() != antes) {
            alElegirCodigo();
        }
        cboLocalidad_->setCurrentIndex(
            CFormularioVentanas::BuscarEnCombo(QString::number(localidad), cboLocalidad_));
    } catch (const ErrorBase&) {
    }
}

void frmControl::alEscribirCodigo() {
    try {
        QLineEdit* edicion = cboCPostal_->lineEdit();
        const QString texto = edicion->text();
        const int cursor = edicion->cursorPosition();
        {
            // El texto escrito elige el código igual a él, si lo hay, sin tocar lo escrito.
            const QSignalBlocker bloqueo(cboCPostal_);
            cboCPostal_->setCurrentIndex(cboCPostal_->findText(texto, Qt::MatchExactly));
            edicion->setText(texto);
            edicion->setCursorPosition(cursor);
        }
        if (teclaBorrado_) {
            teclaBorrado_ = false;
            acotadas_ = false;
            llenarLocalidades(captura::ConsultaLocalidades(partido_), 0);
        } else if (cboCPostal_->currentIndex() >= 0) {
            const qint32 recordada =
                cboLocalidad_->currentIndex() >= 0 ? datoElegido(cboLocalidad_) : 0;
            llenarLocalidades(
                captura::ConsultaLocalidadesDeCodigo(partido_, datoElegido(cboCPostal_)),
                recordada);
            acotadas_ = true;
            // Un código completo (ningún otro empieza igual) con una sola localidad: queda elegida
            // y el foco sigue al estado, como lo haría Tab dos veces.
            if (elegirLocalidadUnica() && codigoCompleto(texto)) {
                chkEstado_[0]->setFocus(Qt::TabFocusReason);
            }
        }
    } catch (const ErrorBase&) {
    }
}

bool frmControl::elegirLocalidadUnica() {
    if (estado_ != Editando || cboLocalidad_->count() != 1) {
        return false;
    }
    if (cboLocalidad_->currentIndex() < 0) {
        cboLocalidad_->setCurrentIndex(0);
    }
    return true;
}

bool frmControl::codigoCompleto(const QString& texto) const {
    int empiezan = 0;
    for (int i = 0; i < cboCPostal_->count(); ++i) {
        empiezan += cboCPostal_->itemText(i).startsWith(texto) ? 1 : 0;
    }
    return empiezan == 1;
}

bool frmControl::eventFilter(QObject* objeto, QEvent* evento) {
    if (evento->type() == QEvent::FocusIn && (objeto == txtCalle_ || objeto == txtNro_)) {
        auto* campo = static_cast<QLineEdit*>(objeto);
        QTimer::singleShot(0, campo, &QLineEdit::selectAll);
    }
    if (evento->type() == QEvent::FocusOut && objeto == txtCalle_) {
        dejarCalleEscrita();
        proponerCodigo();
    }
    if (evento->type() != QEvent::KeyPress) {
        return QDialog::eventFilter(objeto, evento);
    }
    auto* tecla = static_cast<QKeyEvent*>(evento);
    const bool enter = tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter;
    // La calle ofrecida se toma o se deja antes que nada: Ctrl+Intro guarda lo que quedó.
    if (objeto == txtCalle_ && teclaDeCalle(tecla)) {
        return true;
    }
    // Las teclas de la carga de corrido antes que las del campo (Ctrl+D borra en un texto).
    if (teclaDeCorrido(tecla)) {
        return true;
    }
    if (teclaDeCarga(objeto, tecla)) {
        return true;
    }
    if (enter && camposBusqueda_.contains(static_cast<QWidget*>(objeto))) {
        Accion(cmdBusq(0));
        return true;
    }
    if (objeto == cboCPostal_->lineEdit()) {
        // Un código postal no empieza con 0.
        if (tecla->text() == QLatin1String("0") && cboCPostal_->lineEdit()->text().isEmpty()) {
            return true;
        }
        teclaBorrado_ = tecla->key() == Qt::Key_Backspace || tecla->key() == Qt::Key_Delete;
    } else if (objeto == cboLocalidad_) {
        const QString texto = tecla->text();
        if (!texto.isEmpty() && texto != texto.toUpper()) {
            QKeyEvent mayuscula(QEvent::KeyPress, tecla->key(), tecla->modifiers(),
                                texto.toUpper());
            QApplication::sendEvent(cboLocalidad_, &mayuscula);
            return true;
        }
    }
    return QDialog::eventFilter(objeto, evento);
}
