// Un empleado simulado de la oficina: abre las bases como la aplicación, con su propio nombre de
// operador, y guarda parcelas del lote con las rutinas de la ventana de carga ("Mod" la toma,
// "Acep" la guarda). Lo usa el guion bench/office, que corre varios a la vez.
// Uso: medir_oficina <carpeta> <cuit> <lote> <empleado> guardar|disputar <primero> <cantidad>
//                    <paso> <largada>
// Las parcelas son las de rowid primero, primero+paso, ... (cantidad de ellas). Con las bases
// abiertas crea "<largada>.<empleado>" y espera a que exista el archivo largada para empezar,
// así todos los empleados arrancan juntos.
// guardar: una línea "g <ms de Mod> <ms de Acep> <planilla> <partido> <partida> <parcela>" por
// parcela guardada; disputar: intenta cada parcela y escribe "guardada", "reservada" (Mod
// rechazado), "cambiada" (Acep rechazado por la fila cambiada) o "error <texto>" con la clave.
// Al final, "t <inicio> <fin>" en milisegundos desde la época.
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <cstdio>

#include "SesionMedicion.h"
#include "parcel/CapturaParcela.h"
#include "parcel/FilaParcela.h"
#include "parcel/ReservaParcela.h"
#include "services/ErrorBase.h"

namespace {

double ms(const QElapsedTimer& reloj) {
    return static_cast<double>(reloj.nsecsElapsed()) / 1e6;
}

QString clave(const QVariantMap& fila) {
    return QStringLiteral("%1 %2 %3 %4")
        .arg(fila.value(QStringLiteral("par_planilla")).toLongLong())
        .arg(fila.value(QStringLiteral("par_pdo")).toLongLong())
        .arg(fila.value(QStringLiteral("par_pda")).toLongLong())
        .arg(fila.value(QStringLiteral("par_parn")).toLongLong());
}

// Las columnas vienen con el nombre que da el motor; la clave se arma sin importar mayúsculas.
QVariantMap enMinusculas(const QVariantMap& fila) {
    QVariantMap r;
    for (auto it = fila.cbegin(); it != fila.cend(); ++it) {
        r.insert(it.key().toLower(), it.value());
    }
    return r;
}

void escribir(const QString& linea) {
    std::printf("%s\n", qPrintable(linea));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 10) {
        std::fprintf(stderr,
                     "uso: medir_oficina <carpeta> <cuit> <lote> <empleado> guardar|disputar "
                     "<primero> <cantidad> <paso> <largada>\n");
        return 2;
    }
    const QString empleado = QStringLiteral("Empleado %1").arg(a[4]);
    const bool disputar = a[5] == QLatin1String("disputar");
    const qint64 primero = a[6].toLongLong();
    const int cantidad = a[7].toInt();
    const qint64 paso = a[8].toLongLong();
    Sesion s(a[1]);
    // Cada empleado entra al servidor con su propia cuenta (rol calix_operador), como en una
    // oficina: el servidor firma lo que guarda a su nombre.
    s.servidor.usuario = empleado;
    s.operador = empleado;
    try {
        AbrirLoteMedicion(s, a[2], a[3]);
    } catch (const ErrorBase& e) {
        std::fprintf(stderr, "%d: %s\n", e.numero(), qPrintable(e.descripcion()));
        return 1;
    }
    // Listo para largar: el guion espera a todos antes de crear el archivo de largada.
    QFile listo(a[9] + QLatin1Char('.') + a[4]);
    listo.open(QIODevice::WriteOnly);
    listo.close();
    while (!QFileInfo::exists(a[9])) {
        QThread::msleep(1);
    }
    captura::Domicilio domicilio;
    domicilio.calle = empleado;
    domicilio.edificado = true;
    domicilio.localidad = QStringLiteral("Oficina");
    const qint64 inicio = QDateTime::currentMSecsSinceEpoch();
    for (int i = 0; i < cantidad; ++i) {
        const qint64 id = primero + i * paso;
        domicilio.numero = QString::number(1 + i);
        if (!disputar) {
            try {
                QElapsedTimer reloj;
                reloj.start();
                const captura::Reserva r = captura::ReservarParcela(s, id);
                const QVariantMap leida = captura::LeerParcela(s, id);
                const double mod = ms(reloj);
                if (!r.tomada) {
                    escribir(QStringLiteral("error %1 la parcela estaba reservada").arg(id));
                    continue;
                }
                reloj.restart();
                captura::GuardarParcela(s, id, leida, domicilio);
                escribir(QStringLiteral("g %1 %2 %3")
                             .arg(mod, 0, 'f', 3)
                             .arg(ms(reloj), 0, 'f', 3)
                             .arg(clave(enMinusculas(leida))));
            } catch (const ErrorBase& e) {
                escribir(QStringLiteral("error %1 %2").arg(id).arg(e.descripcion()));
            }
            continue;
        }
        // La fila que el empleado ve en la grilla, leída antes de pedir "Mod": si otro la guarda
        // entretanto, Acep lo detecta.
        QVariantMap leida;
        try {
            leida = captura::LeerParcela(s, id);
            const captura::Reserva r = captura::ReservarParcela(s, id);
            if (!r.tomada) {
                escribir(QStringLiteral("reservada ") + clave(enMinusculas(leida)));
                continue;
            }
            QThread::usleep(500);  // lo que tarda en escribir el domicilio, muy abreviado
            captura::GuardarParcela(s, id, leida, domicilio);
            escribir(QStringLiteral("guardada ") + clave(enMinusculas(leida)));
        } catch (const ErrorBase& e) {
            captura::LiberarParcela(s, id);
            if (e.descripcion() == captura::kParcelaCambiada) {
                escribir(QStringLiteral("cambiada ") + clave(enMinusculas(leida)));
            } else {
                escribir(QStringLiteral("error %1 %2").arg(id).arg(e.descripcion()));
            }
        }
    }
    escribir(QStringLiteral("t %1 %2").arg(inicio).arg(QDateTime::currentMSecsSinceEpoch()));
    return 0;
}
