#include "output/FrmRutaXml.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "data/Sesion.h"
#include "services/CFormularioVentanas.h"
#include "services/Ventanas.h"

namespace {

const DefBoton kBotones[] = {
    {4, "Acep", "Aceptar", ";ACC=O;ENABLED=%2%3%1;VISIBLE=%2%3%;"},
    {5, "Canc", "Cancelar", ";ACC=C;ENABLED=%2%3%1;VISIBLE=%2%3%;"},
};

}  // namespace

FrmRutaXml::FrmRutaXml(Sesion& sesion, QWidget* padre)
    : QDialog(padre), lugares(rutaxml::LugaresDelEquipo()), sesion_(sesion) {
    setObjectName(QStringLiteral("FrmRutaXml"));
    setWindowTitle(QStringLiteral("Seleccione destino"));
    // Borde fijo, sin cuadro de control ni botones de minimizar o maximizar.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    Label2_ = new QLabel(QStringLiteral("Unidad de destino:"), this);
    Label2_->setObjectName(QStringLiteral("Label2"));
    Drive1_ = new QComboBox(this);
    Drive1_->setObjectName(QStringLiteral("Drive1"));
    Drive1_->setMinimumWidth(twips(3015));
    Drive1_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    Label2_->setBuddy(Drive1_);
    Label1_ = new QLabel(QStringLiteral("Seleccione el destino del documento:"), this);
    Label1_->setObjectName(QStringLiteral("Label1"));
    Dir1_ = new QTreeWidget(this);
    Dir1_->setObjectName(QStringLiteral("Dir1"));
    Dir1_->setHeaderHidden(true);
    Dir1_->setColumnCount(1);
    // Una columna tan ancha como el nombre más largo, con barra horizontal si no entra.
    Dir1_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    Dir1_->header()->setStretchLastSection(false);
    Dir1_->setMinimumSize(twips(4455), twips(2115));
    Label1_->setBuddy(Dir1_);

    auto* izquierda = new QGridLayout;
    izquierda->addWidget(Label2_, 0, 0);
    izquierda->addWidget(Drive1_, 0, 1);
    izquierda->addWidget(Label1_, 1, 0, 1, 2);
    izquierda->addWidget(Dir1_, 2, 0, 1, 2);
    izquierda->setColumnStretch(1, 1);
    izquierda->setRowStretch(2, 1);

    // Franja de fondo de los botones, a la derecha y de alto completo.
    QWidget* picMant = FranjaBotones(this);
    auto* columnaBotones = new QVBoxLayout(picMant);
    columnaBotones->addStretch();
    for (const DefBoton& d : kBotones) {
        QPushButton* b = BotonMant(d, picMant, [this](QAbstractButton* p) { Accion(p); });
        columnaBotones->addWidget(b);
        botones_ << b;
    }

    auto* todo = new QHBoxLayout(this);
    todo->setContentsMargins(0, 0, 0, 0);
    auto* margen = new QVBoxLayout;
    margen->setContentsMargins(8, 8, 0, 8);
    margen->addLayout(izquierda);
    todo->addLayout(margen, 1);
    todo->addWidget(picMant);
    setFixedSize(sizeHint().expandedTo(QSize(twips(5985), twips(3405))));

    connect(Drive1_, &QComboBox::activated, this, &FrmRutaXml::CambiarLugar);
    connect(Dir1_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* n) {
        // Cada vez que se abre: así aparece una carpeta creada con la ventana abierta.
        leerSubcarpetas(n, true);
        n->setIcon(0, style()->standardIcon(QStyle::SP_DirOpenIcon));
    });
    connect(Dir1_, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* n) {
        n->setIcon(0, style()->standardIcon(QStyle::SP_DirClosedIcon));
    });
    connect(Dir1_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* actual) { alCambiarCarpeta(actual); });
}

QAbstractButton* FrmRutaXml::cmdMant(int indice) const {
    return BotonDeIndice(botones_, indice);
}

void FrmRutaXml::ejecutar() {
    cargar();
    QApplication::processEvents();
    CentrarFormulario(this, 2, 2);
    exec();
}

void FrmRutaXml::cargar() {
    CFormularioVentanas::AsignarImagenes(botones_);
    aceptado_ = false;
    QString error;
    // La carpeta elegida la última vez para este C.U.I.T.; si ya no está, la de siempre.
    QString propuesta = rutaxml::CarpetaRecordada(sesion_);
    if (propuesta.isEmpty()) {
        propuesta = rutaxml::CarpetaPorDefecto(sesion_, error);
    }
    if (propuesta.isEmpty()) {
        // Sin la carpeta de la entidad se propone la de la aplicación, que existe.
        sesion_.mensajes->MostrarError(error);
        propuesta = rutaxml::SinSeparadorFinal(sesion_.carpetaAplicacion);
    }
    Drive1_->clear();
    if (rutaxml::LugarDeCarpeta(lugares, propuesta) < 0) {
        lugares.prepend(rutaxml::Lugar{propuesta, propuesta});
    }
    for (const rutaxml::Lugar& l : lugares) {
        Drive1_->addItem(style()->standardIcon(QStyle::SP_DriveHDIcon), l.texto);
    }
    // La lista desplegada muestra los lugares enteros aunque la caja sea angosta.
    Drive1_->view()->setMinimumWidth(Drive1_->view()->sizeHintForColumn(0) + 24);
    mostrarLugar(rutaxml::LugarDeCarpeta(lugares, propuesta));
    ruta_ = propuesta;
    AbrirCarpeta(propuesta);
}

void FrmRutaXml::mostrarLugar(int indice) {
    lugarActual_ = indice;
    Drive1_->setCurrentIndex(indice);
    Dir1_->clear();
    const QString raiz = rutaxml::SinSeparadorFinal(lugares.value(indice).ruta);
    nuevoNodo(nullptr, raiz, raiz);
}

QTreeWidgetItem* FrmRutaXml::nuevoNodo(QTreeWidgetItem* padre, const QString& nombre,
                                       const QString& ruta, bool suelto) {
    auto* n = padre    ? new QTreeWidgetItem(padre)
              : suelto ? new QTreeWidgetItem
                       : new QTreeWidgetItem(Dir1_);
    n->setText(0, nombre);
    n->setData(0, kRolRuta, ruta);
    n->setData(0, kRolLeido, false);
    n->setIcon(0, style()->standardIcon(QStyle::SP_DirClosedIcon));
    // Hasta abrirla no se sabe si tiene subcarpetas: así no se lee nada de más.
    n->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    return n;
}

void FrmRutaXml::leerSubcarpetas(QTreeWidgetItem* nodo, bool releer) {
    if (!nodo || (nodo->data(0, kRolLeido).toBool() && !releer)) {
        return;
    }
    nodo->setData(0, kRolLeido, true);
    const QDir carpeta(nodo->data(0, kRolRuta).toString());
    const QStringList nombres = rutaxml::SubCarpetas(carpeta.path());
    // Las que ya estaban conservan lo que se abrió debajo; se quitan las que ya no existen (una
    // oculta que lleva a la carpeta propuesta existe y queda).
    QStringList presentes;
    for (int i = nodo->childCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* hijo = nodo->child(i);
        if (QFileInfo(hijo->data(0, kRolRuta).toString()).isDir()) {
            presentes << hijo->text(0);
        } else {
            delete nodo->takeChild(i);
        }
    }
    for (const QString& nombre : nombres) {
        if (presentes.contains(nombre)) {
            continue;
        }
        // En su lugar por nombre, como el resto de la lista.
        int lugar = 0;
        while (lugar < nodo->childCount() &&
               QString::compare(nodo->child(lugar)->text(0), nombre, Qt::CaseInsensitive) < 0) {
            ++lugar;
        }
        QTreeWidgetItem* nuevo = nuevoNodo(nullptr, nombre, carpeta.filePath(nombre), true);
        nodo->insertChild(lugar, nuevo);
    }
    nodo->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

QTreeWidgetItem* FrmRutaXml::nodoDe(const QString& ruta) {
    QTreeWidgetItem* nodo = Dir1_->topLevelItem(0);
    if (!nodo) {
        return nullptr;
    }
    const QString buscada = rutaxml::SinSeparadorFinal(ruta);
    const QString raiz = nodo->data(0, kRolRuta).toString();
    if (buscada == raiz) {
        return nodo;
    }
    const QString prefijo = raiz.endsWith(QLatin1Char('/')) ? raiz : raiz + QLatin1Char('/');
    if (!buscada.startsWith(prefijo) || !QFileInfo(buscada).isDir()) {
        return nullptr;
    }
    for (const QString& parte : buscada.mid(prefijo.size()).split(QLatin1Char('/'))) {
        leerSubcarpetas(nodo);
        nodo->setExpanded(true);
        QTreeWidgetItem* hijo = nullptr;
        for (int i = 0; i < nodo->childCount() && !hijo; ++i) {
            if (nodo->child(i)->text(0) == parte) {
                hijo = nodo->child(i);
            }
        }
        if (!hijo) {
            // Oculta o recién creada: igual es el camino a la carpeta pedida.
            hijo = nuevoNodo(nodo, parte, QDir(nodo->data(0, kRolRuta).toString()).filePath(parte));
        }
        nodo = hijo;
    }
    return nodo;
}

bool FrmRutaXml::AbrirCarpeta(const QString& ruta) {
    QTreeWidgetItem* nodo = nodoDe(ruta);
    if (!nodo) {
        return false;
    }
    // Abierta muestra sus subcarpetas, como la lista de carpetas de siempre.
    nodo->setExpanded(true);
    Dir1_->setCurrentItem(nodo);
    Dir1_->scrollToItem(nodo, QAbstractItemView::PositionAtCenter);
    return true;
}

void FrmRutaXml::alCambiarCarpeta(QTreeWidgetItem* nodo) {
    if (nodo) {
        ruta_ = rutaxml::SinSeparadorFinal(nodo->data(0, kRolRuta).toString());
    }
}

void FrmRutaXml::CambiarLugar(int indice) {
    if (indice < 0 || indice >= lugares.size() || indice == lugarActual_) {
        return;
    }
    const QString raiz = rutaxml::SinSeparadorFinal(lugares[indice].ruta);
    if (!rutaxml::LugarLegible(raiz)) {
        sesion_.cajas->Mostrar(rutaxml::AvisoLugarIlegible(raiz), kTituloAplicacion,
                               CajaSistema::Icono::Ninguno);
        // El árbol queda donde estaba; la lista vuelve a mostrar su lugar.
        Drive1_->setCurrentIndex(lugarActual_);
        return;
    }
    mostrarLugar(indice);
    AbrirCarpeta(raiz);
}

bool FrmRutaXml::verificarSobreescritura() {
    if (!rutaxml::HaySalidaAnterior(ruta_, sesion_.cuitActual)) {
        return true;
    }
    return sesion_.mensajes->Confirmar(rutaxml::PreguntaSobreescribir(),
                                       QStringLiteral("ATENCION !!!"), true);
}

void FrmRutaXml::Accion(QAbstractButton* boton) {
    QString acc;
    CFormularioVentanas::LeerTag(CFormularioVentanas::Etiqueta(boton), QStringLiteral("ACC"), acc);
    if (acc == QLatin1String("O")) {
        if (verificarSobreescritura()) {
            rutaxml::RecordarCarpeta(sesion_, ruta_);
            cerrar(true);
        }
    } else if (acc == QLatin1String("C")) {
        cerrar(false);
    }
}

void FrmRutaXml::keyPressEvent(QKeyEvent* evento) {
    // Intro acepta, salvo sobre "Canc", que cancela.
    if (evento->key() == Qt::Key_Return || evento->key() == Qt::Key_Enter) {
        QAbstractButton* boton = cmdMant(5);
        Accion(focusWidget() == boton ? boton : cmdMant(4));
        return;
    }
    QDialog::keyPressEvent(evento);
}

void FrmRutaXml::reject() {
    // Escape (y el cierre por el sistema) es "Canc".
    cerrar(false);
}

void FrmRutaXml::cerrar(bool aceptado) {
    aceptado_ = aceptado;
    hide();
    done(aceptado ? QDialog::Accepted : QDialog::Rejected);
}
