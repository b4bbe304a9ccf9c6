#include "widgets/DomicilioParcela.h"

#include <QKeyEvent>
#include <QRegularExpressionValidator>

#include "ui_DomicilioParcela.h"

namespace {

// Sólo cifras, hasta el largo del campo, con el ancho de una cifra más.
void soloCifras(QLineEdit* campo) {
    const int cifras = campo->maxLength();
    campo->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("\\d{0,%1}").arg(cifras)), campo));
    campo->setFixedWidth(
        campo->fontMetrics().horizontalAdvance(QString(cifras + 1, QLatin1Char('0'))) + 14);
}

// Los controles de un arreglo comparten el nombre y se distinguen por Index.
template <typename T>
QList<T*> arreglo(const QString& nombre, std::initializer_list<T*> controles) {
    QList<T*> lista;
    for (T* c : controles) {
        c->setObjectName(nombre);
        c->setProperty("Index", static_cast<int>(lista.size()));
        lista << c;
    }
    return lista;
}

}  // namespace

DomicilioParcela::DomicilioParcela(Variante variante, QWidget* padre)
    : QGroupBox(padre), ui_(std::make_unique<Ui::DomicilioParcela>()), variante_(variante) {
    ui_->setupUi(this);
    soloCifras(ui_->txtNro);
    opActividad_ = arreglo(QStringLiteral("opActividad"), {ui_->opActividad0, ui_->opActividad1});
    ui_->txtNro->installEventFilter(this);
    for (QRadioButton* o : opActividad_) {
        o->installEventFilter(this);
    }

    if (variante == Variante::Carga) {
        delete ui_->txtCPostal;
        delete ui_->optEstado0;
        delete ui_->optEstado1;
        delete ui_->optEstado2;
        ui_->txtCPostal = nullptr;
        ui_->Cbo_CPostal->setCompleter(nullptr);
        ui_->Cbo_CPostal->setMinimumWidth(
            ui_->Cbo_CPostal->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 40);
        chkEstado_ = arreglo(QStringLiteral("chkEstado"),
                             {ui_->chkEstado0, ui_->chkEstado1, ui_->chkEstado2});
        for (QCheckBox* c : chkEstado_) {
            c->installEventFilter(this);
        }
        return;
    }

    delete ui_->Cbo_CPostal;
    delete ui_->chkEstado0;
    delete ui_->chkEstado1;
    delete ui_->chkEstado2;
    ui_->Cbo_CPostal = nullptr;
    soloCifras(ui_->txtCPostal);
    optEstado_ = {ui_->optEstado0, ui_->optEstado1, ui_->optEstado2};
    for (QRadioButton* o : optEstado_) {
        o->setObjectName(QStringLiteral("optEstado"));
        o->installEventFilter(this);
    }
    for (QRadioButton* o : opActividad_) {
        o->setObjectName(QStringLiteral("optActividad"));
        o->setProperty("Index", QVariant());
    }
    ui_->opActividad0->setText(QStringLiteral("S&i"));
    ui_->opActividad1->setText(QStringLiteral("&No"));

    // Los rótulos llevan atajo: la ventana no tiene barra que los use.
    ui_->lblCalle->setText(QStringLiteral("C&alle"));
    ui_->lblNro->setText(QStringLiteral("N&úmero"));
    ui_->lblCPostal->setText(QStringLiteral("Có&d.Postal"));
    ui_->lblLocalidad->setText(QStringLiteral("&Localidad"));
    ui_->lblNro->setBuddy(ui_->txtNro);
    ui_->lblCPostal->setBuddy(ui_->txtCPostal);
    ui_->lblLocalidad->setBuddy(ui_->Cbo_Localidad);

    ui_->txtCalle->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ui_->txtCalle->setToolTip(QString());
    QComboBox* localidad = ui_->Cbo_Localidad;
    localidad->setToolTip(QString());
    localidad->setEditable(true);
    localidad->setInsertPolicy(QComboBox::NoInsert);
    localidad->setMaxVisibleItems(10);
    localidad->setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);

    // Los márgenes del estilo y otro reparto de las columnas para los dos grupos.
    ui_->grilla->unsetContentsMargins();
    ui_->grilla->setVerticalSpacing(-1);
    ui_->filaEstado->unsetContentsMargins();
    ui_->filaActividad->unsetContentsMargins();
    ui_->grilla->removeWidget(ui_->grpEstado);
    ui_->grilla->removeWidget(ui_->grpActividad);
    ui_->grilla->addWidget(ui_->grpEstado, 2, 0, 1, 2);
    ui_->grilla->addWidget(ui_->grpActividad, 2, 2, 1, 3);
    ui_->grilla->setColumnStretch(4, 2);
    setTabOrder(ui_->Cbo_Localidad, ui_->optEstado0);
    setTabOrder(ui_->optEstado0, ui_->opActividad0);
}

DomicilioParcela::~DomicilioParcela() = default;

QLineEdit* DomicilioParcela::txtCalle() const {
    return ui_->txtCalle;
}

QLineEdit* DomicilioParcela::txtNro() const {
    return ui_->txtNro;
}

QCheckBox* DomicilioParcela::chkMedio() const {
    return ui_->chkMedio;
}

QComboBox* DomicilioParcela::cboCPostal() const {
    return ui_->Cbo_CPostal;
}

QLineEdit* DomicilioParcela::txtCPostal() const {
    return ui_->txtCPostal;
}

QComboBox* DomicilioParcela::cboLocalidad() const {
    return ui_->Cbo_Localidad;
}

QList<QAbstractButton*> DomicilioParcela::estados() const {
    QList<QAbstractButton*> lista;
    for (QCheckBox* c : chkEstado_) {
        lista << c;
    }
    for (QRadioButton* o : optEstado_) {
        lista << o;
    }
    return lista;
}

void DomicilioParcela::marcarEstado(int indice) {
    // Las casillas de la carga se tildan y destildan; las opciones de la verificación se eligen.
    if (variante_ == Variante::Carga) {
        chkEstado_[indice]->toggle();
    } else {
        optEstado_[indice]->setChecked(true);
    }
}

bool DomicilioParcela::eventFilter(QObject* objeto, QEvent* evento) {
    if (evento->type() == QEvent::KeyPress) {
        auto* tecla = static_cast<QKeyEvent*>(evento);
        // Las letras valen solas o con mayúscula; Alt y Ctrl quedan para los atajos.
        if (!(tecla->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) &&
            teclaDeDatos(objeto, tecla->key())) {
            return true;
        }
    }
    return QGroupBox::eventFilter(objeto, evento);
}

bool DomicilioParcela::teclaDeDatos(QObject* objeto, int k) {
    const QList<QAbstractButton*> grupoEstado = estados();
    const qsizetype estado = grupoEstado.indexOf(qobject_cast<QAbstractButton*>(objeto));
    const bool enActividad = opActividad_.contains(qobject_cast<QRadioButton*>(objeto));
    if (estado < 0 && !enActividad && objeto != ui_->txtNro) {
        return false;
    }
    const int letras[] = {Qt::Key_B, Qt::Key_E, Qt::Key_C};
    const int digitos[] = {Qt::Key_1, Qt::Key_2, Qt::Key_3};
    for (int i = 0; i < 3; ++i) {
        if (k == letras[i] || (estado >= 0 && k == digitos[i])) {
            marcarEstado(i);
            // Entre opciones el foco acompaña a la elegida, como con las flechas.
            if (estado >= 0 && variante_ == Variante::Verificacion) {
                optEstado_[i]->setFocus(Qt::OtherFocusReason);
            }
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
    if (estado >= 0 && variante_ == Variante::Carga) {
        // El estado de la carga es una sola parada: las flechas recorren sus casillas. En los
        // extremos la flecha no sale del grupo: para eso está Tab.
        const bool atras = k == Qt::Key_Left || k == Qt::Key_Up;
        if (!atras && k != Qt::Key_Right && k != Qt::Key_Down) {
            return false;
        }
        const qsizetype otra = estado + (atras ? -1 : 1);
        if (otra >= 0 && otra < chkEstado_.size()) {
            chkEstado_[otra]->setFocus(Qt::OtherFocusReason);
        }
        return true;
    }
    return false;
}
