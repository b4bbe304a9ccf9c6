#include "supervision/frmVerificacion.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>

#include "data/Sesion.h"
#include "parcel/CapturaParcela.h"
#include "services/CFormularioVentanas.h"
#include "services/ErrorBase.h"
#include "services/Mensajes.h"

using namespace supervision;

namespace {

QLineEdit* campoNumero(QWidget* padre, int cifras) {
    auto* t = new QLineEdit(padre);
    t->setAlignment(Qt::AlignCenter);
    t->setMaxLength(cifras);
    t->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("\\d{0,%1}").arg(cifras)), t));
    t->setFixedWidth(t->fontMetrics().horizontalAdvance(QString(cifras + 1, QLatin1Char('0'))) +
                     14);
    return t;
}

// Un grupo de opciones que puede quedar sin ninguna elegida.
void desmarcar(const QList<QRadioButton*>& opciones) {
    for (QRadioButton* o : opciones) {
        o->setAutoExclusive(false);
        o->setChecked(false);
        o->setAutoExclusive(true);
    }
}

}  // namespace

frmVerificacion::frmVerificacion(Sesion& sesion, qint32 numero, QWidget* padre)
    : QDialog(padre), sesion_(sesion), numero_(numero) {
    setObjectName(QStringLiteral("frmVerificacion"));
    setWindowTitle(QStringLiteral("Verificación por Segunda Carga - Varesta %1").arg(numero));

    // Muestra.
    auto* muestra = new QGroupBox(QStringLiteral("Muestra"), this);
    auto* etiquetaPorcentaje = new QLabel(QStringLiteral("P&orcentaje:"), muestra);
    spnPorcentaje_ = new QSpinBox(muestra);
    spnPorcentaje_->setObjectName(QStringLiteral("spnPorcentaje"));
    spnPorcentaje_->setRange(kPorcentajeMinimo, kPorcentajeMaximo);
    spnPorcentaje_->setValue(kPorcentajePorOmision);
    spnPorcentaje_->setSuffix(QStringLiteral(" %"));
    etiquetaPorcentaje->setBuddy(spnPorcentaje_);
    cmdSortear_ = new QPushButton(QStringLiteral("So&rtear"), muestra);
    cmdSortear_->setObjectName(QStringLiteral("cmdSortear"));
    cmdSortear_->setAutoDefault(false);
    lblMuestra_ = new QLabel(muestra);
    lblMuestra_->setObjectName(QStringLiteral("lblMuestra"));
    auto* filaMuestra = new QHBoxLayout(muestra);
    filaMuestra->addWidget(etiquetaPorcentaje);
    filaMuestra->addWidget(spnPorcentaje_);
    filaMuestra->addWidget(cmdSortear_);
    filaMuestra->addWidget(lblMuestra_, 1);

    lblParcela_ = new QLabel(this);
    lblParcela_->setObjectName(QStringLiteral("lblParcela"));
    lblParcela_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // El domicilio, como en la carga, en blanco.
    auto* marco = new QGroupBox(QStringLiteral("Domicilio (sin los datos guardados)"), this);
    marco->setObjectName(QStringLiteral("fraDatos"));
    fraDatos_ = marco;
    txtCalle_ = new QLineEdit(marco);
    txtCalle_->setObjectName(QStringLiteral("txtCalle"));
    txtCalle_->setMaxLength(30);
    txtNro_ = campoNumero(marco, 5);
    txtNro_->setObjectName(QStringLiteral("txtNro"));
    chkMedio_ = new QCheckBox(QStringLiteral("&y 1/2"), marco);
    chkMedio_->setObjectName(QStringLiteral("chkMedio"));
    txtCPostal_ = campoNumero(marco, 5);
    txtCPostal_->setObjectName(QStringLiteral("txtCPostal"));
    cboLocalidad_ = new QComboBox(marco);
    cboLocalidad_->setObjectName(QStringLiteral("Cbo_Localidad"));
    cboLocalidad_->setEditable(true);
    cboLocalidad_->setInsertPolicy(QComboBox::NoInsert);
    cboLocalidad_->setMinimumContentsLength(24);

    auto* estado = new QGroupBox(QStringLiteral("Estado Constructivo"), marco);
    auto* filaEstado = new QHBoxLayout(estado);
    const char* const estados[] = {"&Baldío", "&Edificado", "En &Construcción"};
    for (const char* e : estados) {
        auto* o = new QRadioButton(QString::fromUtf8(e), estado);
        o->setObjectName(QStringLiteral("optEstado"));
        filaEstado->addWidget(o);
        optEstado_ << o;
    }
    auto* actividad = new QGroupBox(QStringLiteral("Actividad Comercial"), marco);
    auto* filaActividad = new QHBoxLayout(actividad);
    for (const char* a : {"S&i", "&No"}) {
        auto* o = new QRadioButton(QString::fromUtf8(a), actividad);
        o->setObjectName(QStringLiteral("optActividad"));
        filaActividad->addWidget(o);
        optActividad_ << o;
    }

    auto* g = new QGridLayout(marco);
    const auto rotulo = [marco](const char* texto, QWidget* campo) {
        auto* l = new QLabel(QString::fromUtf8(texto), marco);
        l->setBuddy(campo);
        return l;
    };
    g->addWidget(rotulo("C&alle", txtCalle_), 0, 0);
    g->addWidget(rotulo("N&úmero", txtNro_), 0, 1);
    g->addWidget(rotulo("Có&d.Postal", txtCPostal_), 0, 3);
    g->addWidget(rotulo("&Localidad", cboLocalidad_), 0, 4);
    g->addWidget(txtCalle_, 1, 0);
    g->addWidget(txtNro_, 1, 1);
    g->addWidget(chkMedio_, 1, 2);
    g->addWidget(txtCPostal_, 1, 3);
    g->addWidget(cboLocalidad_, 1, 4);
    g->addWidget(estado, 2, 0, 1, 2);
    g->addWidget(actividad, 2, 2, 1, 3);
    g->setColumnStretch(0, 2);
    g->setColumnStretch(4, 2);

    lblAviso_ = new QLabel(this);
    lblAviso_->setObjectName(QStringLiteral("lblAviso"));
    QPalette rojo = lblAviso_->palette();
    rojo.setColor(QPalette::WindowText, QColor(128, 0, 0));
    lblAviso_->setPalette(rojo);
    lblAviso_->setWordWrap(true);

    cmdAceptar_ = new QPushButton(QStringLiteral("Ace&ptar"), this);
    cmdAceptar_->setObjectName(QStringLiteral("cmdAceptar"));
    cmdAceptar_->setDefault(true);
    auto* salir = new QPushButton(QStringLiteral("&Salir"), this);
    salir->setObjectName(QStringLiteral("cmdSalir"));
    salir->setAutoDefault(false);
    auto* pie = new QHBoxLayout;
    pie->addWidget(lblAviso_, 1);
    pie->addWidget(cmdAceptar_);
    pie->addWidget(salir);

    auto* todo = new QVBoxLayout(this);
    todo->addWidget(muestra);
    todo->addWidget(lblParcela_);
    todo->addWidget(marco);
    todo->addLayout(pie);
    todo->addStretch();

    setTabOrder(spnPorcentaje_, cmdSortear_);
    setTabOrder(cmdSortear_, txtCalle_);
    setTabOrder(txtCalle_, txtNro_);
    setTabOrder(txtNro_, chkMedio_);
    setTabOrder(chkMedio_, txtCPostal_);
    setTabOrder(txtCPostal_, cboLocalidad_);
    setTabOrder(cboLocalidad_, optEstado_[0]);
    setTabOrder(optEstado_[0], optActividad_[0]);
    setTabOrder(optActividad_[0], cmdAceptar_);
    setTabOrder(cmdAceptar_, salir);

    connect(cmdSortear_, &QPushButton::clicked, this, &frmVerificacion::Sortear);
    connect(cmdAceptar_, &QPushButton::clicked, this, &frmVerificacion::Aceptar);
    connect(salir, &QPushButton::clicked, this, &QDialog::accept);
    resize(720, 330);
    releer();
}

void frmVerificacion::releer() {
    try {
        pendientes_ = ParcelasPorVerificar(sesion_, numero_);
    } catch (const ErrorBase& e) {
        sesion_.mensajes->MostrarError(e.descripcion());
        pendientes_.clear();
    }
    lblMuestra_->setText(
        pendientes_.isEmpty()
            ? QStringLiteral("No hay parcelas por verificar.")
            : QStringLiteral("Parcelas por verificar: %1").arg(pendientes_.size()));
    mostrarParcela();
}

void frmVerificacion::mostrarParcela() {
    verificacion_.reset();
    leida_.clear();
    id_ = 0;
    limpiar({Calle, Numero, Medio, CodigoPostal, Localidad, Estado, Actividad});
    lblAviso_->clear();
    const bool hay = !pendientes_.isEmpty();
    fraDatos_->setEnabled(hay);
    cmdAceptar_->setEnabled(hay);
    if (!hay) {
        lblParcela_->setText(QStringLiteral("Sortee una muestra para empezar."));
        spnPorcentaje_->setFocus();
        return;
    }
    try {
        id_ = pendientes_.first();
        leida_ = captura::LeerParcela(sesion_, id_);
        if (leida_.isEmpty()) {
            pendientes_.removeFirst();
            mostrarParcela();
            return;
        }
        verificacion_ = std::make_unique<VerificacionParcela>(ValoresDeFila(leida_));
        const qint32 partido = leida_.value(QStringLiteral("par_Pdo")).toInt();
        lblParcela_->setText(QStringLiteral("Planilla %1   Partido %2 - %3   Nomenclatura %4")
                                 .arg(leida_.value(QStringLiteral("par_Planilla")).toString(),
                                      QString::number(partido),
                                      captura::NombrePartido(sesion_, partido),
                                      leida_.value(QStringLiteral("par_Nomen")).toString()));
        cboLocalidad_->clear();
        CFormularioVentanas::LlenarCombo(
            sesion_.conexionSistema, captura::ConsultaLocalidades(partido), cboLocalidad_,
            QStringLiteral("T_Localidad"), true, QStringLiteral("Id_Localidad"));
        cboLocalidad_->setCurrentIndex(-1);
        cboLocalidad_->setEditText(QString());
        txtCalle_->setFocus();
    } catch (const ErrorBase& e) {
        sesion_.mensajes->MostrarError(e.descripcion());
    }
}

void frmVerificacion::limpiar(const QList<int>& campos) {
    for (int c : campos) {
        switch (c) {
            case Calle:
                txtCalle_->clear();
                break;
            case Numero:
                txtNro_->clear();
                break;
            case Medio:
                chkMedio_->setChecked(false);
                break;
            case CodigoPostal:
                txtCPostal_->clear();
                break;
            case Localidad:
                cboLocalidad_->setCurrentIndex(-1);
                cboLocalidad_->setEditText(QString());
                break;
            case Estado:
                desmarcar(optEstado_);
                break;
            case Actividad:
                desmarcar(optActividad_);
                break;
        }
    }
}

ValoresVerificados frmVerificacion::tecleados() const {
    ValoresVerificados t;
    t[Calle] = txtCalle_->text();
    t[Numero] = txtNro_->text();
    t[Medio] = chkMedio_->isChecked() ? QStringLiteral("S") : QStringLiteral("N");
    t[CodigoPostal] = txtCPostal_->text();
    t[Localidad] = cboLocalidad_->currentText();
    const char* const estados[] = {"B", "E", "C"};
    for (int i = 0; i < optEstado_.size(); ++i) {
        if (optEstado_[i]->isChecked()) {
            t[Estado] = QString::fromLatin1(estados[i]);
        }
    }
    t[Actividad] = optActividad_[0]->isChecked() ? QStringLiteral("S") : QStringLiteral("N");
    return t;
}

void frmVerificacion::Sortear() {
    try {
        const Muestra m = CrearMuestra(sesion_, numero_, spnPorcentaje_->value());
        sesion_.mensajes->MostrarInformacion(
            QStringLiteral("Se sortearon %1 parcelas para verificar (muestra %2, semilla %3).")
                .arg(m.parcelas)
                .arg(m.numero)
                .arg(m.semilla));
    } catch (const ErrorBase& e) {
        sesion_.mensajes->MostrarAdvertencia(e.descripcion());
    }
    releer();
}

void frmVerificacion::Aceptar() {
    if (!verificacion_) {
        return;
    }
    const QList<int> otraVez = verificacion_->Comparar(tecleados());
    if (!otraVez.isEmpty()) {
        QStringList nombres;
        for (int c : otraVez) {
            nombres << NombreCampo(c);
        }
        // No se dice qué estaba guardado: sólo qué campo hay que volver a cargar.
        lblAviso_->setText(QStringLiteral("No coincide; vuelva a cargar: ") +
                           nombres.join(QStringLiteral(", ")));
        limpiar(otraVez);
        QWidget* primero = nullptr;
        switch (otraVez.first()) {
            case Calle:
                primero = txtCalle_;
                break;
            case Numero:
                primero = txtNro_;
                break;
            case Medio:
                primero = chkMedio_;
                break;
            case CodigoPostal:
                primero = txtCPostal_;
                break;
            case Localidad:
                primero = cboLocalidad_;
                break;
            case Estado:
                primero = optEstado_[0];
                break;
            default:
                primero = optActividad_[0];
                break;
        }
        primero->setFocus();
        return;
    }
    try {
        const int i = cboLocalidad_->findText(cboLocalidad_->currentText(), Qt::MatchFixedString);
        const qint32 codigo = i >= 0 ? cboLocalidad_->itemData(i).toInt() : 0;
        RegistrarVerificacion(sesion_, id_, leida_, *verificacion_, codigo);
    } catch (const ErrorBase& e) {
        sesion_.mensajes->MostrarError(e.descripcion());
        releer();
        return;
    }
    pendientes_.removeFirst();
    lblMuestra_->setText(
        pendientes_.isEmpty()
            ? QStringLiteral("No hay parcelas por verificar.")
            : QStringLiteral("Parcelas por verificar: %1").arg(pendientes_.size()));
    if (pendientes_.isEmpty()) {
        sesion_.mensajes->MostrarInformacion(
            QStringLiteral("No quedan parcelas de la muestra por verificar."));
    }
    mostrarParcela();
}
