/*
 * Shows the HTML help pages in a text browser and keeps their images within the visible width.
 * MostrarPagina sets the source, and each change of source, including a followed link, first
 * widens the window for the images and then shrinks those that still do not fit. A resize of the
 * browser's viewport repeats only the shrinking. The width an image originally asked for travels
 * in its own text format, so it can grow back when there is room again. PaginaDe is independent of
 * all this and picks the page that belongs to a control.
 */
#include "app/frmAyuda.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "data/Sesion.h"

frmAyuda::frmAyuda(Sesion& sesion, QWidget* padre) : QDialog(padre), sesion_(sesion) {
    setObjectName(QStringLiteral("frmAyuda"));
    setWindowTitle(QStringLiteral("Ayuda de Calix"));
    setWindowFlags(Qt::Window | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);

    visor_ = new QTextBrowser(this);
    visor_->setObjectName(QStringLiteral("visor"));
    // Links whose scheme is neither file nor qrc open in the desktop's own program; the help pages
    // keep loading in this browser.
    visor_->setOpenExternalLinks(true);

    auto* inicio = new QPushButton(style()->standardIcon(QStyle::SP_DirHomeIcon),
                                   QStringLiteral("&Contenido"), this);
    auto* atras = new QPushButton(style()->standardIcon(QStyle::SP_ArrowBack),
                                  QStringLiteral("&Atrás"), this);
    auto* adelante = new QPushButton(style()->standardIcon(QStyle::SP_ArrowForward),
                                     QStringLiteral("A&delante"), this);
    auto* cerrar = new QPushButton(QStringLiteral("C&errar"), this);
    for (QPushButton* b : {inicio, atras, adelante, cerrar}) {
        // Buttons in a QDialog are auto-default unless told otherwise, and Enter would then press
        // one of them while the user is reading.
        b->setAutoDefault(false);
    }
    // A new browser has no history. From here on its backwardAvailable and forwardAvailable
    // signals decide the state of both buttons.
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
    // The width that matters is that of the text area, so the filter watches the viewport and not
    // the dialog.
    visor_->viewport()->installEventFilter(this);
    connect(visor_, &QTextBrowser::sourceChanged, this, [this] {
        // Growing goes first: the images are then measured against the final width and are not
        // shrunk more than needed.
        agrandarParaImagenes();
        ajustarImagenes();
    });
}

namespace {

// El ancho que pidió la página (atributo width) o, sin él, el de la imagen; se guarda en el
// formato la primera vez, antes de achicarla.
constexpr int kAnchoPedido = QTextFormat::UserProperty + 1;

// Gathers the images in a list before anything is edited, so no block iterator is in use while
// formats change. The formats returned are copies: a change reaches the document only when it is
// written back through a cursor.
QList<QPair<QTextFragment, QTextImageFormat>> imagenes(QTextDocument* documento) {
    QList<QPair<QTextFragment, QTextImageFormat>> lista;
    for (QTextBlock b = documento->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.charFormat().isImageFormat()) {
                lista.append({f, f.charFormat().toImageFormat()});
            }
        }
    }
    return lista;
}

}  // namespace

// Returns the width wanted before any shrinking. The first call takes the width attribute or, if
// there is none, the size of the loaded image, and stores it in the format received. For a 1280 px
// image shown at 700, the property still says 1280, so with 900 px free it goes up to 900.
qreal frmAyuda::anchoPedido(QTextImageFormat& imagen) const {
    if (!imagen.hasProperty(kAnchoPedido)) {
        qreal ancho = imagen.width();
        if (ancho <= 0) {
            // The resource may come as raw bytes, a QImage or a QPixmap, and each is tried. An
            // image that cannot be read gives 0, which ajustarImagenes skips.
            const QVariant datos =
                visor_->document()->resource(QTextDocument::ImageResource, QUrl(imagen.name()));
            const QImage leida = datos.typeId() == QMetaType::QByteArray
                                     ? QImage::fromData(datos.toByteArray())
                                     : datos.value<QImage>();
            ancho = leida.isNull() ? datos.value<QPixmap>().width() : leida.width();
        }
        imagen.setProperty(kAnchoPedido, ancho);
    }
    return imagen.doubleProperty(kAnchoPedido);
}

qreal frmAyuda::margenPagina(const QTextBlock& bloque) const {
    // El del documento más el del estilo de la página; el mismo a la derecha.
    return visor_->document()->documentLayout()->blockBoundingRect(bloque).x() +
           bloque.blockFormat().leftMargin() + bloque.blockFormat().textIndent();
}

void frmAyuda::ajustarImagenes() {
    QTextDocument* documento = visor_->document();
    // Con la barra vertical todavía oculta se le guarda su lugar: al aparecer no corta nada.
    const int barra = visor_->verticalScrollBar()->isVisible()
                          ? 0
                          : style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Both cases give the same figure, so the bar's appearance does not change the result. With a
    // bar of 16, a viewport of 740 without it gives 724, and once it shows the viewport itself is
    // 724 and nothing is subtracted.
    const int vista = visor_->viewport()->width() - barra;
    QTextCursor cursor(documento);
    for (auto [fragmento, imagen] : imagenes(documento)) {
        // With a view of 724 and a page margin of 12, 724 - 24 - 2 leaves 698 px for the image.
        const qreal disponible =
            vista - 2 * margenPagina(documento->findBlock(fragmento.position())) - 2;
        // Has to be read before anchoPedido, which adds the property to this copy. Asked
        // afterwards it would be true even on the first pass, and an image already at its width
        // would be skipped without its requested width reaching the document.
        const bool guardado = imagen.hasProperty(kAnchoPedido);
        const qreal pedido = anchoPedido(imagen);
        const qreal ancho = std::min(pedido, disponible);
        // Images already at the right width are left alone, which avoids a new layout on each
        // resize event. Zero or negative widths, from a tiny window or an unreadable image, are
        // skipped too.
        if (disponible <= 0 || pedido <= 0 || (guardado && imagen.width() == ancho)) {
            continue;
        }
        // Sólo el ancho: el alto sigue la proporción de la imagen.
        imagen.setWidth(ancho);
        imagen.clearProperty(QTextFormat::ImageHeight);
        // The first call drops the previous selection and the second extends it over this
        // fragment, so the new format touches nothing else.
        cursor.setPosition(fragmento.position());
        cursor.setPosition(fragmento.position() + fragmento.length(), QTextCursor::KeepAnchor);
        cursor.setCharFormat(imagen);
    }
}

// Only ever widens the window, and leaves its height as it is. Take a 1280 px image with page
// margins of 12, layout margins of 11, a frame of 1 and a bar of 16: 1304 + 44 makes 1348. A 1920
// px screen allows that; on a 1280 px one the window stops at 1280 and ajustarImagenes does the
// rest.
void frmAyuda::agrandarParaImagenes() {
    // Cada imagen con los márgenes de la página a sus lados.
    QTextDocument* documento = visor_->document();
    qreal mayor = 0;
    for (auto [fragmento, imagen] : imagenes(documento)) {
        mayor = std::max(mayor, anchoPedido(imagen) +
                                    2 * margenPagina(documento->findBlock(fragmento.position())));
    }
    // Lo que rodea a la vista: márgenes, marco y la barra de desplazamiento.
    const int alrededor = layout()->contentsMargins().left() + layout()->contentsMargins().right() +
                          2 * visor_->frameWidth() +
                          style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4;
    const QScreen* pantalla = screen();
    // Without a screen the limit is the current width, so the window does not grow.
    const int maximo = pantalla ? pantalla->availableGeometry().width() : width();
    const int ancho = std::min(static_cast<int>(mayor) + alrededor, maximo);
    if (ancho > width()) {
        resize(ancho, height());
    }
}

bool frmAyuda::eventFilter(QObject* objeto, QEvent* evento) {
    if (objeto == visor_->viewport() && evento->type() == QEvent::Resize) {
        ajustarImagenes();
    }
    // The event goes on to the base class, so the viewport still receives its resize.
    return QDialog::eventFilter(objeto, evento);
}

bool frmAyuda::MostrarContenido() {
    return MostrarPagina(QStringLiteral("index.html"));
}

bool frmAyuda::MostrarPagina(const QString& pagina) {
    const QString ruta = sesion_.Ruta(QStringLiteral("ayuda/") + pagina);
    // Checked before touching the browser, so a missing page leaves the current one in view.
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
        {QStringLiteral("frmPlanillas"), QStringLiteral("planillas.html")},
        {QStringLiteral("frmIngreso"), QStringLiteral("oficina.html")},
        {QStringLiteral("frmAyuda"), QStringLiteral("index.html")},
        {QStringLiteral("frmAcercaDe"), QStringLiteral("index.html")},
    };
    // parentWidget also goes from a dialog to the window that owns it, so an unlisted box opened
    // over frmImporta gets importacion.html. The match is on the exact objectName, so renaming a
    // window means changing the table. A null control skips the loop and gets the index.
    for (const QWidget* w = control; w; w = w->parentWidget()) {
        const auto pagina = paginas.constFind(w->objectName());
        if (pagina != paginas.constEnd()) {
            return *pagina;
        }
    }
    return QStringLiteral("index.html");
}
