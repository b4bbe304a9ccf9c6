// La calidad de los domicilios sobre un lote grande. "armar" llena el lote (que ya debe existir
// en Varesta) con N parcelas cargadas de un solo partido y unas FORMAS calles distintas: cada
// calle con su forma más usada, otra con mayúsculas distintas o abreviada y otra con una errata;
// una avenida de 20.000 parcelas está escrita de dos formas por mitades. "medir" mide las tres
// listas (tiempo y memoria máxima del proceso), la unificación de la avenida (10.000 parcelas
// con su historial) y su deshacer.
#include <sys/resource.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

#include "SesionMedicion.h"
#include "quality/Calidad.h"
#include "services/ErrorBase.h"
#include "services/Transaccion.h"

namespace {

constexpr int kPartido = 55;

QString nombreDe(int b) {
    static const char* const silabas[] = {"BA", "CA", "DE",  "FLO", "GUI", "LA", "MAR",
                                          "NO", "PE", "RI",  "SAN", "TO",  "VE", "ZU",
                                          "MI", "RO", "TRE", "QUI", "JO",  "ELE"};
    QString n;
    int x = b;
    for (int i = 0; i < 4; ++i) {
        n += QLatin1String(silabas[x % 20]);
        x /= 20;
    }
    if (b % 11 == 0) {
        return QStringLiteral("CALLE %1").arg(b);
    }
    if (b % 5 == 0) {
        return QStringLiteral("AVENIDA ") + n;
    }
    return n;
}

// La forma de la parcela k de la calle b: la primera con otras mayúsculas (o abreviada), la
// segunda con una errata, las demás como se escribe.
QString formaDe(int b, qint64 k) {
    const QString n = nombreDe(b);
    if (k == 0) {
        return n.startsWith(QLatin1String("AVENIDA ")) ? QStringLiteral("AV. ") + n.mid(8)
                                                       : n.left(1) + n.mid(1).toLower();
    }
    if (k == 1 && !n.startsWith(QLatin1String("CALLE"))) {
        return n.left(n.size() / 2) + n.mid(n.size() / 2 + 1);
    }
    return n;
}

long memoriaMaxima() {
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    return uso.ru_maxrss / 1024;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 5) {
        std::fprintf(stderr,
                     "uso: medir_calidad armar <carpeta> <cuit> <lote> <N> <FORMAS>\n"
                     "     medir_calidad medir <carpeta> <cuit> <lote>\n");
        return 2;
    }
    Sesion s(a[2]);
    s.operador = QStringLiteral("medicion");
    try {
        AbrirLoteMedicion(s, a[3], a[4]);
        if (a[1] == QLatin1String("armar")) {
            const qint64 n = a.value(5).toLongLong();
            const int calles = std::max(1, a.value(6).toInt() / 3);
            Transaccion t(s.conexionLocal);
            Sentencia alta(s.conexionLocal,
                           QStringLiteral("INSERT INTO Parcelas (cuit, numero, par_Planilla, "
                                          "par_Pdo, par_Pda, par_ParN, par_Cargado, "
                                          "par_NoUbicada, par_Enviado, par_Calle, par_Nro, "
                                          "par_Medio, par_CodPo, par_Localidad, par_EstEd, "
                                          "par_Actividad) VALUES "
                                          "(?,?,?,?,?,0,1,0,0,?,?,0,4620,'CENTRO',1,0)"));
            for (qint64 i = 0; i < n; ++i) {
                QString calle;
                qint64 k = 0;
                if (i < 20000) {
                    calle =
                        i % 2 ? QStringLiteral("AVENIDA CENTRAL") : QStringLiteral("AV. CENTRAL");
                    k = i;
                } else {
                    const int b = static_cast<int>(i % calles);
                    k = (i - 20000) / calles;
                    calle = formaDe(b, k);
                }
                alta.valor(1, s.cuitActual.toDouble());
                alta.entero(2, s.numeroActual);
                alta.entero(3, 1 + i / 1000);
                alta.entero(4, kPartido);
                alta.entero(5, i);
                alta.texto(6, calle);
                // Números de a dos por la calle; uno de cada mil, muy lejos.
                alta.entero(7, i % 1000 == 999 ? 99999 : 100 + 2 * k);
                alta.ejecutar();
            }
            t.Confirmar();
            return 0;
        }
        QElapsedTimer reloj;
        reloj.start();
        qint64 cpu = ProcesadorMs();
        const calidad::Resultado r = calidad::Analizar(s);
        const qint64 msListas = reloj.elapsed();
        std::printf("cpu_ms_listas %lld\n", static_cast<long long>(ProcesadorMs() - cpu));
        const long memoria = memoriaMaxima();
        std::printf("parcelas %lld\n", static_cast<long long>(r.parcelasLeidas));
        std::printf("grupos %lld\nduplicados %lld\nfuera %lld\n",
                    static_cast<long long>(r.calles.size()),
                    static_cast<long long>(r.duplicados.size()),
                    static_cast<long long>(r.fueraDeRango.size()));
        std::printf("ms_listas %lld\nmemoria_mb %ld\n", static_cast<long long>(msListas), memoria);
        reloj.restart();
        cpu = ProcesadorMs();
        const qint64 unificadas = calidad::Unificar(s, kPartido, {QStringLiteral("AV. CENTRAL")},
                                                    QStringLiteral("AVENIDA CENTRAL"));
        std::printf("unificadas %lld\nms_unificar %lld\n", static_cast<long long>(unificadas),
                    static_cast<long long>(reloj.elapsed()));
        std::printf("cpu_ms_unificar %lld\n", static_cast<long long>(ProcesadorMs() - cpu));
        reloj.restart();
        const auto u = calidad::UltimaUnificacion(s);
        const qint64 vueltas = u ? calidad::DeshacerUnificacion(s, *u) : 0;
        std::printf("deshechas %lld\nms_deshacer %lld\n", static_cast<long long>(vueltas),
                    static_cast<long long>(reloj.elapsed()));
        return 0;
    } catch (const ErrorBase& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.descripcion()));
        return 1;
    }
}
