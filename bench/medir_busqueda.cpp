// Mide la búsqueda de un conjunto de registros (CRegistros) y del listado por ventanas
// (ModeloVentana) sobre una tabla con la forma de Parcelas. Lo usa el guion bench/find.
// Uso: medir_busqueda <base> registros|modelo <consulta> <orden> <criterio>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

#include "services/CBaseDatos.h"
#include "services/ModeloVentana.h"

namespace {

// Five samples make the middle one an actual measurement rather than an average of two.
constexpr int kVueltas = 5;

// Runs f five times and returns the median in milliseconds. After sorting, index 5 / 2 = 2 is the
// third smallest time, so one slow round does not move the result. What f computes has to leave
// through its captures.
template <typename F>
double medianaMs(F&& f) {
    std::vector<double> tiempos;
    for (int i = 0; i < kVueltas; ++i) {
        QElapsedTimer reloj;
        reloj.start();
        f();
        tiempos.push_back(static_cast<double>(reloj.nsecsElapsed()) / 1e6);
    }
    std::sort(tiempos.begin(), tiempos.end());
    return tiempos[tiempos.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 6) {
        std::fprintf(stderr,
                     "uso: medir_busqueda <base> registros|modelo <consulta> <orden> "
                     "<criterio>\n");
        return 2;
    }
    const QString consulta = a[3];
    const QString orden = a[4];
    const QString criterio = a[5];
    CBaseDatos base;
    if (base.Abrir(a[1], {}, false, true) != 0) {
        std::fprintf(stderr, "no se pudo abrir %s\n", qPrintable(a[1]));
        return 1;
    }
    try {
        if (a[2] == QLatin1String("registros")) {
            QElapsedTimer reloj;
            reloj.start();
            // The order is glued on as text, so the query argument must not end in an ORDER BY of
            // its own.
            auto r = base.AbrirConsulta(consulta + QStringLiteral(" ORDER BY ") + orden);
            const double abrir = static_cast<double>(reloj.nsecsElapsed()) / 1e6;
            bool hallada = false;
            // Each round starts over from the first record; hallada and the position printed below
            // are those of the last round.
            const double buscar = medianaMs([&] { hallada = r->BuscarPrimero(criterio); });
            std::printf("CRegistros %d filas: abrir %.1f ms, buscar %.1f ms (fila %d%s)\n",
                        r->CantidadRegistros(), abrir, buscar, r->Posicion(),
                        hallada ? "" : ", no hallada");
        } else {
            // Every mode other than "registros" lands here.
            ModeloVentana m(base);
            m.Fijar(consulta, {}, orden);
            QElapsedTimer reloj;
            reloj.start();
            m.Cargar();
            const double cargar = static_cast<double>(reloj.nsecsElapsed()) / 1e6;
            // A row nine tenths of the way down: with 1000 rows, row 900.
            const int lejana = m.rowCount() * 9 / 10;
            reloj.restart();
            // Times the round trip from row to id, back to row, and then the read of column 0.
            const QVariant valor = m.Valor(m.FilaDeId(m.IdDeFila(lejana)), 0);
            const double ir = static_cast<double>(reloj.nsecsElapsed()) / 1e6;
            int fila = -1;
            const double buscar = medianaMs([&] { fila = m.Buscar(criterio); });
            std::printf(
                "ModeloVentana %d filas: cargar %.1f ms, ir a la fila %d %.1f ms, "
                "buscar %.1f ms (fila %d)\n",
                m.rowCount(), cargar, lejana, ir, buscar, fila);
            Q_UNUSED(valor);
        }
    } catch (const ErrorBase& e) {
        std::fprintf(stderr, "%d: %s\n", e.numero(), qPrintable(e.descripcion()));
        return 1;
    }
    return 0;
}
