// Mide la completación de la calle sobre un Calix.mdb ya cargado: cada comienzo de dos y
// tres letras de las calles del partido, como los escribe el operador, tres veces cada uno.
// Imprime las calles distintas, las parcelas con calle y los tiempos (mediana, p95, máximo).
// Con --teclas CALLE imprime las letras que le lleva al operador escribir esa calle: hasta que la
// primera ofrecida es ella (y la toma con Fin), o la calle entera.
#include <time.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSet>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "capture/CallesCargadas.h"
#include "data/Sesion.h"
#include "data/general.h"
#include "services/CBaseDatos.h"
#include "services/CRegistros.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 4 && !(a.size() == 6 && a[4] == QLatin1String("--teclas"))) {
        std::fprintf(stderr, "uso: medir_calles <carpeta> <cuit> <partido> [--teclas CALLE]\n");
        return 2;
    }
    Sesion s(a[1]);
    try {
        AbrirBases(s, false);
        s.cuitActual = a[2];
        const qint32 partido = a[3].toInt();
        if (a.size() == 6) {
            const QString& calle = a[5];
            qsizetype n = 1;
            for (; n < calle.size(); ++n) {
                const QStringList ofrecidas = captura::CallesParecidas(s, partido, calle.left(n));
                if (!ofrecidas.isEmpty() && ofrecidas.first() == calle) {
                    break;
                }
            }
            std::printf("%lld\n", static_cast<long long>(n));
            return 0;
        }
        auto calles = s.conexionLocal.AbrirConsulta(
            QStringLiteral("SELECT DISTINCT par_Calle FROM Parcelas WHERE par_Pdo=? AND "
                           "par_Calle<>''"),
            CBaseDatos::Instantanea, {partido});
        const int distintas = calles->CantidadRegistros();
        const qint64 conCalle =
            s.conexionLocal
                .Escalar(QStringLiteral("SELECT count(*) FROM Parcelas WHERE par_Calle<>''"))
                .toLongLong();
        // Los comienzos: las dos primeras letras de todas y, de una calle de cada cien, sus tres
        // primeras (en minúscula, como se escriben); con una sola letra no se ofrece nada.
        QSet<QString> comienzos;
        int i = 0;
        for (calles->MoverPrimero(); !calles->Fin(); calles->MoverSiguiente(), ++i) {
            const QString calle = calles->Valor(0).toString().toLower();
            comienzos.insert(calle.left(2));
            if (i % 100 == 0) {
                comienzos.insert(calle.left(3));
            }
        }
        // Además del reloj, el tiempo de procesador del hilo: en una máquina compartida el reloj
        // cuenta también la espera de los demás procesos.
        auto procesador = [] {
            timespec t{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
            return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
        };
        std::vector<double> ms;
        std::vector<double> cpu;
        int ofrecidas = 0;
        for (int vuelta = 0; vuelta < 3; ++vuelta) {
            for (const QString& c : comienzos) {
                QElapsedTimer reloj;
                reloj.start();
                const double antes = procesador();
                ofrecidas += static_cast<int>(captura::CallesParecidas(s, partido, c).size());
                cpu.push_back(procesador() - antes);
                ms.push_back(static_cast<double>(reloj.nsecsElapsed()) / 1e6);
            }
        }
        std::sort(ms.begin(), ms.end());
        std::sort(cpu.begin(), cpu.end());
        std::printf("calles distintas en el partido: %d\n", distintas);
        std::printf("parcelas con calle: %lld\n", static_cast<long long>(conCalle));
        std::printf("comienzos medidos: %lld (x3), calles ofrecidas en promedio: %.1f\n",
                    static_cast<long long>(comienzos.size()),
                    static_cast<double>(ofrecidas) / static_cast<double>(ms.size()));
        std::printf("completar la calle: mediana %.2f ms, p95 %.2f ms, máximo %.2f ms\n",
                    ms[ms.size() / 2], ms[ms.size() * 95 / 100], ms.back());
        std::printf("  en procesador: mediana %.2f ms, p95 %.2f ms, máximo %.2f ms\n",
                    cpu[cpu.size() / 2], cpu[cpu.size() * 95 / 100], cpu.back());
    } catch (const ErrorBase& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.descripcion()));
        return 1;
    }
    return 0;
}
