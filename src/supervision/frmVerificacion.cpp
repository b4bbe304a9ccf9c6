/*
 * Runs the second entry of a lot's sample, one parcel at a time. The ids still to check form a
 * queue: releer fills it from the database, mostrarParcela loads its head and blanks the fields,
 * and Aceptar compares what was typed. A mismatch keeps the same parcel on screen with only the
 * wrong fields emptied; a full match is registered, taken off the queue and followed by the next
 * parcel. The id, the row read and the comparison object describe the head of the queue, so they
 * must change together, which is why mostrarParcela resets all three first.
 */
#include "supervision/frmVerificacion.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>

#include "data/Sesion.h"
#include "parcel/CapturaParcela.h"
#include "services/CFormularioVentanas.h"
#include "services/ErrorBase.h"
#include "services/Mensajes.h"
#include "ui_frmVerificacion.h"
#include "widgets/DomicilioParcela.h"

using namespace supervision;

namespace {

// Un grupo de opciones que puede quedar sin ninguna elegida.
void desmarcar(const QList<QRadioButton*>& opciones) {
    for (QRadioButton* o : opciones) {
        // Qt ignores setChecked(false) on the checked button of an exclusive group, so exclusivity
        // is lifted for the change and then restored. Without this an old answer would stay marked
        // for the next parcel.
        o->setAutoExclusive(false);
        o->setChecked(false);
        o->setAutoExclusive(true);
    }
}

}  // namespace

frmVerificacion::frmVerificacion(Sesion& sesion, qint32 numero, QWidget* padre)
    : QDialog(padre),
      sesion_(sesion),
      numero_(numero),
      ui_(std::make_unique<Ui::frmVerificacion>()) {
    ui_->setupUi(this);
    setWindowTitle(QStringLiteral("Verificación por Segunda Carga - Varesta %1").arg(numero));
    // The range goes before the value because a spin box clamps the value to the range it has at
    // that moment.
    ui_->spnPorcentaje->setRange(kPorcentajeMinimo, kPorcentajeMaximo);
    ui_->spnPorcentaje->setValue(kPorcentajePorOmision);

    // El domicilio, como en la carga, en blanco.
    domicilio_ = new DomicilioParcela(DomicilioParcela::Variante::Verificacion, this);
    domicilio_->setTitle(QStringLiteral("Domicilio (sin los datos guardados)"));
    ui_->todo->insertWidget(2, domicilio_);
    // The address box is created in code, after the form, so its place in the Tab chain is joined
    // by hand: draw button, street, the box's own order, accept, exit.
    setTabOrder(ui_->cmdSortear, txtCalle());
    setTabOrder(optActividad(0), ui_->cmdAceptar);
    setTabOrder(ui_->cmdAceptar, ui_->cmdSalir);

    connect(ui_->cmdSortear, &QPushButton::clicked, this, &frmVerificacion::Sortear);
    connect(ui_->cmdAceptar, &QPushButton::clicked, this, &frmVerificacion::Aceptar);
    // Comes last because it writes to the address fields and buttons prepared above. If a sample
    // already has parcels pending, the window opens on the first of them.
    releer();
}

// Defined here, where the Ui class is complete, because unique_ptr needs the full type to delete
// it.
frmVerificacion::~frmVerificacion() = default;

QSpinBox* frmVerificacion::spnPorcentaje() const {
    return ui_->spnPorcentaje;
}
QLineEdit* frmVerificacion::txtCalle() const {
    return domicilio_->txtCalle();
}
QLineEdit* frmVerificacion::txtNro() const {
    return domicilio_->txtNro();
}
QCheckBox* frmVerificacion::chkMedio() const {
    return domicilio_->chkMedio();
}
QLineEdit* frmVerificacion::txtCPostal() const {
    return domicilio_->txtCPostal();
}
QComboBox* frmVerificacion::cboLocalidad() const {
    return domicilio_->cboLocalidad();
}
// The index follows the order of the options: 0 is B, 1 is E and 2 is C, as in tecleados. Outside
// that range value() gives a null pointer.
QRadioButton* frmVerificacion::optEstado(int i) const {
    return domicilio_->optEstado().value(i);
}
QRadioButton* frmVerificacion::optActividad(int i) const {
    return domicilio_->opActividad().value(i);
}
QLabel* frmVerificacion::lblParcela() const {
    return ui_->lblParcela;
}
QLabel* frmVerificacion::lblAviso() const {
    return ui_->lblAviso;
}

void frmVerificacion::keyPressEvent(QKeyEvent* evento) {
    // Ctrl+Intro acepta y sigue con la próxima, como en la carga, desde cualquier campo. Intro
    // solo pulsa el botón con el foco o, en un campo, "Aceptar".
    const bool enter = evento->key() == Qt::Key_Return || evento->key() == Qt::Key_Enter;
    // The keypad flag is masked out so that the keypad Enter works too. The comparison is exact,
    // so Ctrl+Shift+Enter does not accept.
    if (enter && (evento->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
        if (ui_->cmdAceptar->isEnabled()) {
            Aceptar();
        }
        evento->accept();
        return;
    }
    QDialog::keyPressEvent(evento);
}

// Rebuilds the queue from the database and shows its head. The second count is asked for only when
// the queue is empty, to choose between two messages. An error empties the queue, which leaves the
// entry fields and the accept button disabled.
void frmVerificacion::releer() {
    qint64 propias = 0;
    try {
        pendientes_ = ParcelasPorVerificar(sesion_, numero_);
        propias = pendientes_.isEmpty() ? PropiasPorVerificar(sesion_, numero_) : 0;
    } catch (const ErrorBase& e) {
        sesion_.mensajes->MostrarError(e.descripcion());
        pendientes_.clear();
    }
    ui_->lblMuestra->setText(
        pendientes_.isEmpty()
            ? QStringLiteral("No hay parcelas por verificar.")
            : QStringLiteral("Parcelas por verificar: %1").arg(pendientes_.size()));
    if (propias > 0) {
        ui_->lblMuestra->setText(kSoloPropias);
    }
    mostrarParcela();
}

// Shows the head of the queue without taking it off; Aceptar does that once the parcel is
// registered. If reading the row fails, verificacion_ stays null and Aceptar returns at once.
void frmVerificacion::mostrarParcela() {
    verificacion_.reset();
    leida_.clear();
    id_ = 0;
    limpiar({Calle, Numero, Medio, CodigoPostal, Localidad, Estado, Actividad});
    ui_->lblAviso->clear();
    const bool hay = !pendientes_.isEmpty();
    domicilio_->setEnabled(hay);
    ui_->cmdAceptar->setEnabled(hay);
    if (!hay) {
        ui_->lblParcela->setText(QStringLiteral("Sortee una muestra para empezar."));
        ui_->spnPorcentaje->setFocus();
        return;
    }
    try {
        id_ = pendientes_.first();
        leida_ = captura::LeerParcela(sesion_, id_);
        // An empty row means the parcel can no longer be read: it is dropped and the next one
        // tried. Each call removes one id, so the recursion ends at the latest with an empty
        // queue.
        if (leida_.isEmpty()) {
            pendientes_.removeFirst();
            mostrarParcela();
            return;
        }
        verificacion_ = std::make_unique<VerificacionParcela>(ValoresDeFila(leida_));
        const qint32 partido = leida_.value(QStringLiteral("par_Pdo")).toInt();
        ui_->lblParcela->setText(QStringLiteral("Planilla %1   Partido %2 - %3   Nomenclatura %4")
                                     .arg(leida_.value(QStringLiteral("par_Planilla")).toString(),
                                          QString::number(partido),
                                          captura::NombrePartido(sesion_, partido),
                                          leida_.value(QStringLiteral("par_Nomen")).toString()));
        cboLocalidad()->clear();
        CFormularioVentanas::LlenarCombo(
            sesion_.conexionSistema, captura::ConsultaLocalidades(partido), cboLocalidad(),
            QStringLiteral("T_Localidad"), true, QStringLiteral("Id_Localidad"));
        // A combo box selects the first item added to an empty list, so the selection and the text
        // are removed after filling; otherwise a locality would appear already answered.
        cboLocalidad()->setCurrentIndex(-1);
        cboLocalidad()->setEditText(QString());
        txtCalle()->setFocus();
    } catch (const ErrorBase& e) {
        sesion_.mensajes->MostrarError(e.descripcion());
    }
}

// Empties only the fields given: all seven for a new parcel, just the mismatched ones on a retry,
// so answers that matched stay on screen.
void frmVerificacion::limpiar(const QList<int>& campos) {
    for (int c : campos) {
        switch (c) {
            case Calle:
                txtCalle()->clear();
                break;
            case Numero:
                txtNro()->clear();
                break;
            case Medio:
                chkMedio()->setChecked(false);
                break;
            case CodigoPostal:
                txtCPostal()->clear();
                break;
            case Localidad:
                cboLocalidad()->setCurrentIndex(-1);
                cboLocalidad()->setEditText(QString());
                break;
            case Estado:
                desmarcar(domicilio_->optEstado());
                break;
            case Actividad:
                desmarcar(domicilio_->opActividad());
                break;
        }
    }
}

ValoresVerificados frmVerificacion::tecleados() const {
    ValoresVerificados t;
    t[Calle] = txtCalle()->text();
    t[Numero] = txtNro()->text();
    t[Medio] = chkMedio()->isChecked() ? QStringLiteral("S") : QStringLiteral("N");
    t[CodigoPostal] = txtCPostal()->text();
    t[Localidad] = cboLocalidad()->currentText();
    // Same order as the state options, so option 1 gives "E". With none chosen, nothing is
    // assigned to Estado.
    const char* const estados[] = {"B", "E", "C"};
    for (int i = 0; i < domicilio_->optEstado().size(); ++i) {
        if (domicilio_->optEstado()[i]->isChecked()) {
            t[Estado] = QString::fromLatin1(estados[i]);
        }
    }
    t[Actividad] = optActividad(0)->isChecked() ? QStringLiteral("S") : QStringLiteral("N");
    return t;
}

void frmVerificacion::Sortear() {
    try {
        const Muestra m = CrearMuestra(sesion_, numero_, ui_->spnPorcentaje->value());
        sesion_.mensajes->MostrarInformacion(
            QStringLiteral("Se sortearon %1 parcelas para verificar (muestra %2, semilla %3).")
                .arg(m.parcelas)
                .arg(m.numero)
                .arg(m.semilla));
    } catch (const ErrorBase& e) {
        sesion_.mensajes->MostrarAdvertencia(e.descripcion());
    }
    // Runs after a failed draw as well, so the screen shows what the database holds in both cases.
    releer();
}

void frmVerificacion::Aceptar() {
    if (!verificacion_) {
        return;
    }
    // The same comparison object serves each attempt at a parcel and is later handed to
    // RegistrarVerificacion; it is replaced only when mostrarParcela runs.
    const QList<int> otraVez = verificacion_->Comparar(tecleados());
    if (!otraVez.isEmpty()) {
        QStringList nombres;
        for (int c : otraVez) {
            nombres << NombreCampo(c);
        }
        // No se dice qué estaba guardado: sólo qué campo hay que volver a cargar.
        ui_->lblAviso->setText(QStringLiteral("No coincide; vuelva a cargar: ") +
                               nombres.join(QStringLiteral(", ")));
        limpiar(otraVez);
        QWidget* primero = nullptr;
        // Focus goes to the first field to retype. With Numero and Localidad returned in that
        // order, both are emptied and the cursor lands on the number, while the street keeps its
        // text.
        switch (otraVez.first()) {
            case Calle:
                primero = txtCalle();
                break;
            case Numero:
                primero = txtNro();
                break;
            case Medio:
                // "y 1/2" no es parada: se marca con Alt+Y desde el número.
                primero = txtNro();
                break;
            case CodigoPostal:
                primero = txtCPostal();
                break;
            case Localidad:
                primero = cboLocalidad();
                break;
            case Estado:
                primero = optEstado(0);
                break;
            default:
                primero = optActividad(0);
                break;
        }
        primero->setFocus();
        return;
    }
    try {
        // The match ignores case, so "la plata" finds "La Plata". A locality typed outside the
        // list is registered with code 0.
        const int i = cboLocalidad()->findText(cboLocalidad()->currentText(), Qt::MatchFixedString);
        const qint32 codigo = i >= 0 ? cboLocalidad()->itemData(i).toInt() : 0;
        RegistrarVerificacion(sesion_, id_, leida_, *verificacion_, codigo);
    } catch (const ErrorBase& e) {
        sesion_.mensajes->MostrarError(e.descripcion());
        // After a failed registration the queue and the row are read again, so the parcel, if
        // still pending, starts over with blank fields.
        releer();
        return;
    }
    // The head is the parcel just registered, since mostrarParcela always takes its id from there.
    // The queue shrinks in memory without another query.
    pendientes_.removeFirst();
    ui_->lblMuestra->setText(
        pendientes_.isEmpty()
            ? QStringLiteral("No hay parcelas por verificar.")
            : QStringLiteral("Parcelas por verificar: %1").arg(pendientes_.size()));
    if (pendientes_.isEmpty()) {
        sesion_.mensajes->MostrarInformacion(
            QStringLiteral("No quedan parcelas de la muestra por verificar."));
    }
    mostrarParcela();
}
