/*
 * Drives the destination window with simulated clicks and keys and checks the folder it returns,
 * whether it closed as accepted, and what it shows or asks on the way. All tests but the last
 * build an Entorno and wrap the window in Ventana, which swaps in two fixed places. abrir() then
 * loads and shows the window, and a button or key closes it. The outcome is read from
 * CerroAceptando() and DevolverRuta(), and the latter gives a folder even after a cancel. Messages
 * are not seen on screen but read back from the Entorno doubles, mensajes and cajas.
 */
#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QSettings>
#include <QTreeWidget>
#include <QtTest>

#include "output/FrmRutaXml.h"
#include "support/Entorno.h"

// La ventana de destino usada como la usaría una persona: lista de lugares, árbol y botones.
class tst_frmRutaXml : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void abrirYAceptar();
    void escapeCancelaYGuardaLaUltima();
    // Qt Test pairs a slot with its _data slot by name and runs rutaElegida() once for each row,
    // so both names must change together.
    void rutaElegida_data();
    void rutaElegida();
    void segundaAperturaProponeLaAceptada_data();
    void segundaAperturaProponeLaAceptada();
    void intro_data();
    void intro();
    void carpetaCreadaConLaVentanaAbierta();
    void lugarIlegible();
    void carpetaPorDefectoOcupada();
    void salidaAnterior_data();
    void salidaAnterior();
    void arbolPerezoso();
    void lugaresDelEquipo();
};

namespace {

// Entorno con C.U.I.T. y, como lugares, la raíz y la carpeta anfitriona (una "unidad" más).
struct Ventana {
    // The window is built before cuitActual is set, so the C.U.I.T. has to be read in cargar(),
    // not in the window's constructor. Replacing lugares keeps the tests independent of the disks
    // mounted on the machine.
    explicit Ventana(Entorno& e) : entorno(e), destino(e.sesion()) {
        e.sesion().cuitActual = QString::fromLatin1(Entorno::kCuit);
        destino.lugares = {{QStringLiteral("/"), QStringLiteral("/")},
                           {QStringLiteral("Anfitrión"), e.anfitrion()}};
    }
    // cargar() must come after any change to lugares, C.U.I.T. or folders that the test wants
    // reflected. The wait is needed because the simulated clicks rely on a window that is already
    // laid out on screen.
    void abrir() {
        destino.cargar();
        destino.show();
        QVERIFY(QTest::qWaitForWindowExposed(&destino));
    }
    void pulsar(int indice) { QTest::mouseClick(destino.cmdMant(indice), Qt::LeftButton); }
    // Only composes the path, without touching the disk, so a test can check that the folder is
    // missing before opening and present after it.
    QString porDefecto() const {
        return entorno.carpeta() + QLatin1Char('/') + QString::fromLatin1(Entorno::kCuit);
    }
    // Finds only nodes already read into the tree, so nullptr can mean that the parent was not
    // opened yet, not just that the folder is missing. The comparison is exact: a path with a
    // final separator would not match.
    QTreeWidgetItem* nodo(const QString& ruta) const {
        QTreeWidget* arbol = destino.Dir1();
        for (QTreeWidgetItemIterator i(arbol); *i; ++i) {
            if ((*i)->data(0, FrmRutaXml::kRolRuta).toString() == ruta) {
                return *i;
            }
        }
        return nullptr;
    }
    // Gives the names in the order the tree holds them, without opening the node. A path that is
    // not in the tree and a node with no children both give an empty list.
    QStringList hijos(const QString& ruta) const {
        QStringList r;
        if (QTreeWidgetItem* n = nodo(ruta)) {
            for (int i = 0; i < n->childCount(); ++i) {
                r << n->child(i)->text(0);
            }
        }
        return r;
    }
    // Selects with a real click instead of setCurrentItem(), so the window reacts as it would to a
    // user. The ancestors must be open already; scrolling comes first because a click outside the
    // visible area would not hit the item. The click goes to the viewport, whose coordinates
    // visualItemRect() uses.
    void elegir(const QString& ruta) {
        QTreeWidgetItem* n = nodo(ruta);
        QVERIFY2(n, qPrintable(ruta));
        destino.Dir1()->scrollToItem(n);
        QTest::mouseClick(destino.Dir1()->viewport(), Qt::LeftButton, {},
                          destino.Dir1()->visualItemRect(n).center());
        QCOMPARE(destino.Dir1()->currentItem(), n);
    }
    // Held by reference: the Entorno must outlive this fixture, which is why tests declare it
    // first.
    Entorno& entorno;
    FrmRutaXml destino;
};

}  // namespace

void tst_frmRutaXml::abrirYAceptar() {
    Entorno e;
    Ventana v(e);
    QVERIFY(!QFileInfo::exists(v.porDefecto()));
    v.abrir();
    QCOMPARE(v.destino.windowTitle(), QStringLiteral("Seleccione destino"));
    QCOMPARE(v.destino.findChild<QLabel*>(QStringLiteral("Label2"))->text(),
             QStringLiteral("Unidad de destino:"));
    QCOMPARE(v.destino.findChild<QLabel*>(QStringLiteral("Label1"))->text(),
             QStringLiteral("Seleccione el destino del documento:"));
    const Qt::WindowFlags marcos = v.destino.windowFlags();
    QVERIFY(!(marcos & (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                        Qt::WindowMaximizeButtonHint | Qt::WindowSystemMenuHint)));
    // Equal minimum and maximum sizes mean that the user cannot resize the window.
    QCOMPARE(v.destino.minimumSize(), v.destino.maximumSize());
    for (auto [indice, texto, ayuda, acc] :
         {std::tuple{4, "Acep", "Aceptar", "O"}, std::tuple{5, "Canc", "Cancelar", "C"}}) {
        QAbstractButton* b = v.destino.cmdMant(indice);
        QCOMPARE(b->text(), QString::fromUtf8(texto));
        QCOMPARE(b->toolTip(), QString::fromUtf8(ayuda));
        // The % marks are literal text here, since no arg() is applied. For index 4 the whole
        // value is ;ACC=O;ENABLED=%2%3%1;VISIBLE=%2%3%; and for index 5 only the O changes to C.
        QCOMPARE(b->property("Tag").toString(),
                 QStringLiteral(";ACC=") + QString::fromUtf8(acc) +
                     QStringLiteral(";ENABLED=%2%3%1;VISIBLE=%2%3%;"));
        QVERIFY(b->isVisible() && b->isEnabled());
        QVERIFY(!b->icon().isNull());
    }
    // La carpeta propuesta existe, está abierta en el árbol y su lugar está elegido.
    QVERIFY(QFileInfo(v.porDefecto()).isDir());
    QCOMPARE(v.destino.Drive1()->currentText(), QStringLiteral("Anfitrión"));
    QCOMPARE(v.destino.Dir1()->currentItem(), v.nodo(v.porDefecto()));
    // The flag must be false while the window is open; only the press of Acep below turns it true.
    QVERIFY(!v.destino.CerroAceptando());

    v.pulsar(4);
    QVERIFY(!v.destino.isVisible());
    QVERIFY(v.destino.CerroAceptando());
    QCOMPARE(v.destino.DevolverRuta(), v.porDefecto());
    QVERIFY(e.mensajes.mostrados.isEmpty());
}

void tst_frmRutaXml::escapeCancelaYGuardaLaUltima() {
    Entorno e;
    Ventana v(e);
    // Made before opening, so that the first reading of the application folder already includes
    // it.
    QDir(e.carpeta()).mkdir(QStringLiteral("pendrive"));
    v.abrir();
    v.elegir(e.carpeta());
    v.destino.Dir1()->expandItem(v.nodo(e.carpeta()));
    v.elegir(e.carpeta() + QStringLiteral("/pendrive"));
    // The key goes to the tree, which holds the selection, so this also checks that the tree does
    // not swallow Escape before the window can cancel.
    QTest::keyClick(v.destino.Dir1(), Qt::Key_Escape);
    QVERIFY(!v.destino.isVisible());
    QVERIFY(!v.destino.CerroAceptando());
    QCOMPARE(v.destino.DevolverRuta(), e.carpeta() + QStringLiteral("/pendrive"));
}

void tst_frmRutaXml::rutaElegida_data() {
    QTest::addColumn<int>("lugar");  // 0 la raíz, 1 la carpeta anfitriona
    QTest::addColumn<QString>("ruta");
    QTest::newRow("raíz") << 0 << "/";
    QTest::newRow("raíz de otro lugar") << 1 << "";
}

void tst_frmRutaXml::rutaElegida() {
    QFETCH(int, lugar);
    QFETCH(QString, ruta);
    Entorno e;
    Ventana v(e);
    // Un lugar escrito con separador final también se devuelve sin él.
    v.destino.lugares[1].ruta = e.anfitrion() + QLatin1Char('/');
    // The host folder belongs to the Entorno created in this run, so a data row cannot name it; an
    // empty path stands for it.
    if (ruta.isEmpty()) {
        ruta = e.anfitrion();
    }
    v.abrir();
    // The window opens on index 1, because the proposed folder lies inside the host folder. One Up
    // therefore lands on index 0, the root.
    if (lugar == 0) {
        // La carpeta de la aplicación está en la anfitriona: se pasa a la raíz.
        v.destino.Drive1()->setFocus();
        QTest::keyClick(v.destino.Drive1(), Qt::Key_Up);
        QCOMPARE(v.destino.Drive1()->currentIndex(), 0);
    }
    // The tree shows one place at a time, with that place as its single top node.
    QCOMPARE(v.destino.Dir1()->topLevelItemCount(), 1);
    QTreeWidgetItem* raiz = v.destino.Dir1()->topLevelItem(0);
    v.destino.Dir1()->setCurrentItem(raiz);
    v.pulsar(4);
    QVERIFY(v.destino.CerroAceptando());
    QCOMPARE(v.destino.DevolverRuta(), ruta);
}

void tst_frmRutaXml::segundaAperturaProponeLaAceptada_data() {
    QTest::addColumn<bool>("aceptar");      // Acep (o Canc) en la primera apertura
    QTest::addColumn<bool>("borrarla");     // la carpeta elegida se borra antes de la segunda
    QTest::addColumn<QString>("otroCuit");  // la segunda es de otra entidad
    QTest::addColumn<bool>("laElegida");    // la segunda propone la elegida (o la de siempre)
    QTest::newRow("aceptada") << true << false << "" << true;
    QTest::newRow("cancelada") << false << false << "" << false;
    QTest::newRow("ya no existe") << true << true << "" << false;
    QTest::newRow("otra entidad") << true << false << "30712345678" << false;
}

// Only an accepted choice is remembered, only while the folder exists and only for the same
// entity. In the row "otra entidad" the first window accepts /resultados, then the C.U.I.T.
// becomes 30712345678, so the second must propose the folder named 30712345678 under the
// application folder.
void tst_frmRutaXml::segundaAperturaProponeLaAceptada() {
    QFETCH(bool, aceptar);
    QFETCH(bool, borrarla);
    QFETCH(QString, otroCuit);
    QFETCH(bool, laElegida);
    Entorno e;
    const QString elegida = e.anfitrion() + QStringLiteral("/resultados");
    QVERIFY(QDir().mkpath(elegida));
    {
        // The inner scope destroys the first window before the second is built, so nothing can
        // pass between them in memory.
        Ventana v(e);
        v.abrir();
        // With nothing remembered yet, the first opening proposes the folder named after the
        // C.U.I.T.
        QCOMPARE(v.destino.DevolverRuta(), v.porDefecto());
        v.destino.Dir1()->expandItem(v.nodo(e.anfitrion()));
        v.elegir(elegida);
        v.pulsar(aceptar ? 4 : 5);
        QCOMPARE(v.destino.CerroAceptando(), aceptar);
    }
    if (borrarla) {
        QVERIFY(QDir(elegida).removeRecursively());
    }
    if (!otroCuit.isEmpty()) {
        e.sesion().cuitActual = otroCuit;
    }
    // Otra ventana, como la que abre el próximo "Xml": lo recordado está en Destinos.ini.
    FrmRutaXml otra(e.sesion());
    otra.lugares = {{QStringLiteral("/"), QStringLiteral("/")},
                    {QStringLiteral("Anfitrión"), e.anfitrion()}};
    // The second window is never shown: cargar() alone must leave the path and the current tree
    // node ready.
    otra.cargar();
    const QString propia = e.carpeta() + QLatin1Char('/') +
                           (otroCuit.isEmpty() ? QString::fromLatin1(Entorno::kCuit) : otroCuit);
    const QString esperada = laElegida ? elegida : propia;
    QVERIFY(!otra.CerroAceptando());
    QCOMPARE(otra.DevolverRuta(), esperada);
    QCOMPARE(otra.Dir1()->currentItem()->data(0, FrmRutaXml::kRolRuta).toString(), esperada);
    // La configuración no se reescribe al usar la ventana.
    const QSettings config(e.carpeta() + QStringLiteral("/Calix.ini"), QSettings::IniFormat);
    // Read back from the file on disk: the stored access text must still match the session, and no
    // Destino group may appear there.
    QCOMPARE(config.value(QStringLiteral("BaseDatos/acceso")).toString(), e.sesion().textoAcceso);
    QVERIFY(!config.childGroups().contains(QStringLiteral("Destino")));
}

void tst_frmRutaXml::intro_data() {
    QTest::addColumn<QString>("foco");  // control con el foco al pulsar Intro
    QTest::addColumn<bool>("aceptada");
    QTest::newRow("árbol") << "Dir1" << true;
    QTest::newRow("lugares") << "Drive1" << true;
    QTest::newRow("Acep") << "Acep" << true;
    QTest::newRow("Canc") << "Canc" << false;
}

// Return accepts from the tree, the list of places and Acep, but on Canc it must cancel: the
// focused button wins over the default action. The returned folder is the proposed one in both
// cases.
void tst_frmRutaXml::intro() {
    QFETCH(QString, foco);
    QFETCH(bool, aceptada);
    Entorno e;
    Ventana v(e);
    v.abrir();
    // Keyboard focus takes effect only in the active window, so this precedes setFocus().
    v.destino.activateWindow();
    // The casts give the branches a common type; a button pointer and a combo box pointer do not
    // convert to each other.
    QWidget* control = foco == QLatin1String("Dir1")     ? v.destino.Dir1()
                       : foco == QLatin1String("Drive1") ? v.destino.Drive1()
                       : foco == QLatin1String("Acep")
                           ? static_cast<QWidget*>(v.destino.cmdMant(4))
                           : static_cast<QWidget*>(v.destino.cmdMant(5));
    control->setFocus();
    QTest::keyClick(control, Qt::Key_Return);
    QVERIFY(!v.destino.isVisible());
    QCOMPARE(v.destino.CerroAceptando(), aceptada);
    QCOMPARE(v.destino.DevolverRuta(), v.porDefecto());
}

void tst_frmRutaXml::carpetaCreadaConLaVentanaAbierta() {
    Entorno e;
    Ventana v(e);
    QVERIFY(QDir(e.carpeta()).mkpath(QStringLiteral("b/dentro")));
    QVERIFY(QDir(e.carpeta()).mkpath(QStringLiteral("vieja")));
    v.abrir();
    QTreeWidgetItem* app = v.nodo(e.carpeta());
    v.destino.Dir1()->expandItem(v.nodo(e.carpeta() + QStringLiteral("/b")));
    QCOMPARE(v.hijos(e.carpeta() + QStringLiteral("/b")), QStringList{QStringLiteral("dentro")});
    // Otro programa crea y borra carpetas mientras la ventana está abierta.
    QVERIFY(QDir(e.carpeta()).mkdir(QStringLiteral("Nueva")));
    QVERIFY(QDir(e.carpeta()).rmdir(QStringLiteral("vieja")));
    // The tree does not follow the disk: "vieja" is still listed after its removal and "Nueva" is
    // absent until the node is opened again.
    QCOMPARE(v.hijos(e.carpeta()), (QStringList{QString::fromLatin1(Entorno::kCuit),
                                                QStringLiteral("b"), QStringLiteral("vieja")}));
    // Closing and opening the node makes it read the disk again. The node itself survives, so app
    // stays usable, while its children are looked up again by path afterwards.
    v.destino.Dir1()->collapseItem(app);
    v.destino.Dir1()->expandItem(app);
    // Names sort without regard to case: "b" comes before "Nueva", which a plain character
    // comparison would reverse.
    QCOMPARE(v.hijos(e.carpeta()), (QStringList{QString::fromLatin1(Entorno::kCuit),
                                                QStringLiteral("b"), QStringLiteral("Nueva")}));
    // Lo ya abierto debajo sigue abierto.
    QVERIFY(v.nodo(e.carpeta() + QStringLiteral("/b"))->isExpanded());
    QCOMPARE(v.hijos(e.carpeta() + QStringLiteral("/b")), QStringList{QStringLiteral("dentro")});
    v.elegir(e.carpeta() + QStringLiteral("/Nueva"));
    v.pulsar(4);
    QCOMPARE(v.destino.DevolverRuta(), e.carpeta() + QStringLiteral("/Nueva"));
}

void tst_frmRutaXml::lugarIlegible() {
    Entorno e;
    Ventana v(e);
    const QString ausente = e.anfitrion() + QStringLiteral("/sin montar");
    // The folder is never created, which imitates a drive that is not ready. It takes index 2, so
    // one Down from index 1 reaches it.
    v.destino.lugares << rutaxml::Lugar{QStringLiteral("Pendrive"), ausente};
    v.abrir();
    v.destino.Drive1()->setFocus();
    QTest::keyClick(v.destino.Drive1(), Qt::Key_Down);
    QCOMPARE(e.cajas.textos(),
             QStringList{QStringLiteral("No se puede tener acceso a la unidad ") + ausente +
                         QStringLiteral(".\rEl dispositivo no está listo.")});
    QCOMPARE(e.cajas.mostradas[0].titulo, QStringLiteral("Calix"));
    QCOMPARE(e.cajas.mostradas[0].icono, CajaSistema::Icono::Ninguno);
    // Nada cambió: ni el lugar, ni el árbol, ni la carpeta elegida.
    QCOMPARE(v.destino.Drive1()->currentText(), QStringLiteral("Anfitrión"));
    QCOMPARE(v.destino.Dir1()->topLevelItem(0)->data(0, FrmRutaXml::kRolRuta).toString(),
             e.anfitrion());
    QCOMPARE(v.destino.Dir1()->currentItem(), v.nodo(v.porDefecto()));
    v.pulsar(4);
    QCOMPARE(v.destino.DevolverRuta(), v.porDefecto());
}

void tst_frmRutaXml::carpetaPorDefectoOcupada() {
    Entorno e;
    Ventana v(e);
    // A plain file takes the name of the proposed folder before opening, so the window cannot
    // create the folder. It must report this, leave the file in place and fall back to the folder
    // above.
    QFile estorbo(v.porDefecto());
    QVERIFY(estorbo.open(QIODevice::WriteOnly));
    estorbo.close();
    v.abrir();
    QCOMPARE(e.mensajes.textos(QStringLiteral("error")),
             QStringList{QStringLiteral("No se puede usar la carpeta ") + v.porDefecto() +
                         QStringLiteral(": hay un archivo con ese nombre.")});
    QVERIFY(QFileInfo(v.porDefecto()).isFile());
    // Se propone la carpeta de la aplicación.
    QCOMPARE(v.destino.Dir1()->currentItem(), v.nodo(e.carpeta()));
    v.pulsar(4);
    QVERIFY(v.destino.CerroAceptando());
    QCOMPARE(v.destino.DevolverRuta(), e.carpeta());
}

// The question depends on the file name, compared without regard to case. A file for another
// C.U.I.T. or one with this application's own package name raises no question, and the window
// accepts at once.
void tst_frmRutaXml::salidaAnterior_data() {
    QTest::addColumn<QString>("archivo");  // en la carpeta propuesta; vacío ninguno
    QTest::addColumn<bool>("respuesta");
    QTest::addColumn<bool>("pregunta");
    QTest::addColumn<bool>("aceptada");
    QTest::newRow("sin salida") << "" << false << false << true;
    QTest::newRow("salida anterior, sí")
        << "CUIT 20123456789 -  - ORIG.zip" << true << true << true;
    QTest::newRow("otras mayúsculas, no")
        << "cuit 20123456789 -  - orig.ZIP" << false << true << false;
    QTest::newRow("paquete de esta aplicación")
        << "Calix-14032008#1-(20123456789)_0123456789abcdef0123456789abcdef.zip" << false << false
        << true;
    QTest::newRow("de otro C.U.I.T.") << "CUIT 30712345678 -  - ORIG.zip" << false << false << true;
}

void tst_frmRutaXml::salidaAnterior() {
    QFETCH(QString, archivo);
    QFETCH(bool, respuesta);
    QFETCH(bool, pregunta);
    QFETCH(bool, aceptada);
    Entorno e;
    Ventana v(e);
    QVERIFY(QDir().mkpath(v.porDefecto()));
    if (!archivo.isEmpty()) {
        // The file stays empty, so only its name can trigger the question. It closes at the end of
        // this block, before the window opens.
        QFile f(v.porDefecto() + QLatin1Char('/') + archivo);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // Queued beforehand because the double answers during the click itself. Rows that expect no
    // question leave it unused.
    e.mensajes.respuestas.enqueue(respuesta);
    v.abrir();
    v.pulsar(4);
    if (pregunta) {
        QCOMPARE(e.mensajes.textos(QStringLiteral("confirmar")),
                 QStringList{QStringLiteral("Ya se generó un archivo de salida para esta DDJJ.\r"
                                            "¿Desea sobreescribirlo?")});
        QCOMPARE(e.mensajes.titulosConfirmar, QStringList{QStringLiteral("ATENCION !!!")});
        QCOMPARE(e.mensajes.opcionesConfirmar, QList<bool>{true});
    } else {
        QVERIFY(e.mensajes.mostrados.isEmpty());
    }
    QCOMPARE(v.destino.CerroAceptando(), aceptada);
    // Con "no" la ventana sigue abierta para elegir otra carpeta.
    QCOMPARE(v.destino.isVisible(), !aceptada);
}

void tst_frmRutaXml::arbolPerezoso() {
    Entorno e;
    Ventana v(e);
    for (const char* c : {"b", "A", "c/hijo/nieto", ".oculta/dentro"}) {
        QVERIFY(QDir(e.carpeta()).mkpath(QString::fromLatin1(c)));
    }
    v.abrir();
    // El camino a la carpeta propuesta está abierto; lo demás, sin leer.
    QCOMPARE(v.hijos(e.carpeta()),
             (QStringList{QString::fromLatin1(Entorno::kCuit), QStringLiteral("A"),
                          QStringLiteral("b"), QStringLiteral("c")}));
    const QString c = e.carpeta() + QStringLiteral("/c");
    // A folder not yet read is marked by kRolLeido being false; having no children does not by
    // itself mean that it is empty.
    QVERIFY(!v.nodo(c)->data(0, FrmRutaXml::kRolLeido).toBool());
    QCOMPARE(v.nodo(c)->childCount(), 0);
    QVERIFY(!v.nodo(c + QStringLiteral("/hijo")));
    v.destino.Dir1()->expandItem(v.nodo(c));
    QCOMPARE(v.hijos(c), QStringList{QStringLiteral("hijo")});
    // Opening a node reads one level only: "hijo" appears, but its own child "nieto" is not loaded
    // yet.
    QVERIFY(!v.nodo(c + QStringLiteral("/hijo/nieto")));
    // Una carpeta sin subcarpetas deja de mostrar que se puede abrir.
    QTreeWidgetItem* b = v.nodo(e.carpeta() + QStringLiteral("/b"));
    v.destino.Dir1()->expandItem(b);
    // Before reading, a node may show the indicator without having children; once it is read and
    // found empty, the policy must hide it.
    QCOMPARE(b->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicatorWhenChildless);
    QCOMPARE(b->childCount(), 0);
    // Una carpeta oculta se puede abrir por su nombre aunque no se ofrezca.
    QVERIFY(v.destino.AbrirCarpeta(e.carpeta() + QStringLiteral("/.oculta/dentro")));
    // AbrirCarpeta() also makes the folder the chosen one, so Acep returns it without a click in
    // the tree.
    v.pulsar(4);
    QCOMPARE(v.destino.DevolverRuta(), e.carpeta() + QStringLiteral("/.oculta/dentro"));
}

// Runs against the real machine, whose places vary, so it checks only rules that hold anywhere:
// the root comes first, each path is an existing folder with a text, and none is repeated.
void tst_frmRutaXml::lugaresDelEquipo() {
    const QList<rutaxml::Lugar> lugares = rutaxml::LugaresDelEquipo();
    QVERIFY(!lugares.isEmpty());
    QCOMPARE(lugares[0].ruta, QStringLiteral("/"));
    QStringList rutas;
    for (const rutaxml::Lugar& l : lugares) {
        QVERIFY2(QFileInfo(l.ruta).isDir(), qPrintable(l.ruta));
        QVERIFY2(!l.texto.isEmpty(), qPrintable(l.ruta));
        QVERIFY2(!rutas.contains(l.ruta), qPrintable(l.ruta));
        rutas << l.ruta;
    }
    // When home is the root itself, the check of the first place already covers it.
    if (QDir::homePath() != QLatin1String("/")) {
        QVERIFY(rutas.contains(QDir::cleanPath(QDir::homePath())));
    }
    // La carpeta de cualquier lugar pertenece a ese lugar o a uno más adentro.
    QCOMPARE(rutaxml::LugarDeCarpeta(lugares, QStringLiteral("/")), 0);
    // A place matches by whole folder names, not by text prefix: "/ab" begins with "/a" but is not
    // inside it, so the result is -1, no place.
    QCOMPARE(rutaxml::LugarDeCarpeta({{QStringLiteral("a"), QStringLiteral("/a")}},
                                     QStringLiteral("/ab")),
             -1);
}

// QTEST_MAIN supplies the QApplication that widgets need. The .moc include after it is required
// because the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_MAIN(tst_frmRutaXml)
#include "tst_frmRutaXml.moc"
