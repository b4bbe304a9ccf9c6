#include "app/frmAyuda.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QPushButton>
#include <QStyle>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "data/Sesion.h"

frmAyuda::frmAyuda(Sesion& sesion, QWidget* padre) : QDialog(padre), sesion_(sesion) {
    setObjectName(QStringLiteral("frmAyuda"));
    setWindowTitle(QStringLiteral("Ayuda de Calix"));
    setWindowFlags(Qt::Window | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);

    visor_ = new QTextBrowser(this);
    visor_->setObjectName(QStringLiteral("visor"));
    visor_->setOpenExternalLinks(true);

    auto* inicio = new QPushButton(style()->standardIcon(QStyle::SP_DirHomeIcon),
                                   QStringLiteral("&Contenido"), this);
    auto* atras = new QPushButton(style()->standardIcon(QStyle::SP_ArrowBack),
                                  QStringLiteral("&Atrás"), this);
    auto* adelante = new QPushButton(style()->standardIcon(QStyle::SP_ArrowForward),
                                     QStringLiteral("A&delante"), this);
    auto* cerrar = new QPushButton(QStringLiteral("C&errar"), this);
    for (QPushButton* b : {inicio, atras, adelante, cerrar}) {
        b->setAutoDefault(false);
    }
    atras->setEnabled(false);
    adelante->setEnabled(false);
    // La ayuda puede abrirse en cualquier página: "Contenido" es siempre el índice.
    connect(inicio, &QPushButton::clicked, this, [this] { MostrarContenido(); });
    connect(atras, &QPushButton::clicked, visor_, &QTextBrowser::backward);
    connect(adelante, &QPushButton::clicked, visor_, &QTextBrowser::forward);
    connect(visor_, &QTextBrowser::backwardAvailable, atras, &QPushButton::setEnabled);
    connect(visor_, &QTextBrowser::forwardAvailable, adelante, &QPushButton::setEnabled);
    connect(cerrar, &QPushButton::clicked, this, &QDialog::accept);

    auto* barra = new QHBoxLayout;
    barra->addWidget(inicio);
    barra->addWidget(atras);
    barra->addWidget(adelante);
    barra->addStretch();
    barra->addWidget(cerrar);
    auto* todo = new QVBoxLayout(this);
    todo->addLayout(barra);
    todo->addWidget(visor_);
    resize(760, 560);
}

bool frmAyuda::MostrarContenido() {
    return MostrarPagina(QStringLiteral("index.html"));
}

bool frmAyuda::MostrarPagina(const QString& pagina) {
    const QString ruta = sesion_.Ruta(QStringLiteral("ayuda/") + pagina);
    if (!QFileInfo::exists(ruta)) {
        sesion_.mensajes->MostrarError(QStringLiteral("No se encuentra el archivo de ayuda ") +
                                       ruta);
        return false;
    }
    visor_->setSource(QUrl::fromLocalFile(ruta));
    return true;
}

QString frmAyuda::PaginaDe(const QWidget* control) {
    static const QHash<QString, QString> paginas{
        {QStringLiteral("MDI"), QStringLiteral("inicio.html")},
        {QStringLiteral("frmDatosEmp"), QStringLiteral("inicio.html")},
        {QStringLiteral("frmInicioMensaje"), QStringLiteral("inicio.html")},
        {QStringLiteral("frmCerrando"), QStringLiteral("inicio.html")},
        {QStringLiteral("frmListaDDJJ"), QStringLiteral("lotes.html")},
        {QStringLiteral("FrmRutaXml"), QStringLiteral("resultados.html")},
        {QStringLiteral("frmImporta"), QStringLiteral("importacion.html")},
        {QStringLiteral("frmControl"), QStringLiteral("carga.html")},
        {QStringLiteral("frmHistorial"), QStringLiteral("historial.html")},
        {QStringLiteral("frmRespaldos"), QStringLiteral("respaldos.html")},
        {QStringLiteral("frmVerificacion"), QStringLiteral("supervision.html")},
        {QStringLiteral("frmEstadisticas"), QStringLiteral("supervision.html")},
        {QStringLiteral("frmCalidad"), QStringLiteral("calidad.html")},
        {QStringLiteral("frmIngreso"), QStringLiteral("oficina.html")},
        {QStringLiteral("frmAyuda"), QStringLiteral("index.html")},
        {QStringLiteral("frmAcercaDe"), QStringLiteral("index.html")},
    };
    for (const QWidget* w = control; w; w = w->parentWidget()) {
        const auto pagina = paginas.constFind(w->objectName());
        if (pagina != paginas.constEnd()) {
            return *pagina;
        }
    }
    return QStringLiteral("index.html");
}
