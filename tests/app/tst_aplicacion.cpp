#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <stdexcept>

#include "app/Aplicacion.h"
#include "services/ErrorBase.h"
#include "support/Dobles.h"

// El último resguardo de la aplicación: una excepción que sale del manejador de un evento de
// una ventana se avisa y el programa sigue.
class tst_aplicacion : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void init();
    void excepcionDeUnEvento_data();
    void excepcionDeUnEvento();
    void unAvisoPorFallaRepetida();

  private:
    MensajesPrueba mensajes_;
};

namespace {

Aplicacion* aplicacion() {
    return static_cast<Aplicacion*>(QCoreApplication::instance());
}

// Lo lanza un evento de temporizador de la ventana: un evento del ratón que se corta a mitad
// deja sin liberar lo que Qt armó para repartirlo (Qt no se compila para excepciones), y el
// control de fugas de las pruebas lo marcaría; el resguardo es el mismo para cualquier evento.
void lanzarDesde(QWidget* ventana, std::function<void()> lanzar) {
    QTimer::singleShot(0, ventana, std::move(lanzar));
}

}  // namespace

void tst_aplicacion::init() {
    mensajes_.limpiar();
    aplicacion()->FijarMensajes(&mensajes_);
}

void tst_aplicacion::excepcionDeUnEvento_data() {
    QTest::addColumn<int>("tipo");
    QTest::addColumn<QString>("aviso");
    QTest::newRow("del motor") << 0 << "No se pudo usar '/x/Calix.mdb'; el archivo ya está en uso.";
    QTest::newRow("de la biblioteca") << 1 << "Error inesperado: vector::at";
    QTest::newRow("sin memoria") << 2 << "No hay memoria suficiente para completar la operación.";
    QTest::newRow("cualquier otra") << 3 << "Error inesperado.";
}

void tst_aplicacion::excepcionDeUnEvento() {
    QFETCH(int, tipo);
    QFETCH(QString, aviso);
    QWidget w;
    const auto lanzar = [tipo, aviso] {
        switch (tipo) {
            case 0:
                throw ErrorBase(3045, aviso);
            case 1:
                throw std::out_of_range("vector::at");
            case 2:
                throw std::bad_alloc();
            default:
                throw 7;
        }
    };
    w.resize(50, 50);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    lanzarDesde(&w, lanzar);
    QTRY_COMPARE(mensajes_.textos(QStringLiteral("error")), QStringList{aviso});
    // El programa sigue: un botón responde.
    QPushButton b(QStringLiteral("Seguir"));
    int clics = 0;
    QObject::connect(&b, &QPushButton::clicked, [&clics] { ++clics; });
    b.show();
    QTest::mouseClick(&b, Qt::LeftButton);
    QCOMPARE(clics, 1);
}

void tst_aplicacion::unAvisoPorFallaRepetida() {
    // Una falla que vuelve en cada evento da una sola caja, no una cadena.
    QWidget b;
    b.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b));
    for (int i = 0; i < 3; ++i) {
        lanzarDesde(&b,
                    [] { throw ErrorBase(3049, QStringLiteral("La base de datos está dañada.")); });
        QTest::qWait(10);
    }
    lanzarDesde(&b, [] { throw std::runtime_error("temporizador"); });
    QTRY_COMPARE(mensajes_.textos().size(), 2);
    QCOMPARE(mensajes_.textos(), (QStringList{QStringLiteral("La base de datos está dañada."),
                                              QStringLiteral("Error inesperado: temporizador")}));
}

int main(int argc, char** argv) {
    Aplicacion aplicacion(argc, argv);
    tst_aplicacion prueba;
    return QTest::qExec(&prueba, argc, argv);
}

#include "tst_aplicacion.moc"
