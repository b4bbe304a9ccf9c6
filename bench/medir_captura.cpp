// Mide, sin ventanas, el listado de la ventana de carga con el mismo modelo y las mismas rutinas
// que usa la ventana. Lo usa el guion bench/capture.
// Uso: medir_captura <carpeta de la aplicación> <cuit> <lote> <archivo de sentencias>
// Escribe una línea "paso milisegundos" por paso (mediana de varias vueltas) y la memoria
// máxima; en el archivo deja, por paso, las sentencias que el paso le pidió al motor con sus
// valores, para que el guion las corra en el shell sqlite3.
#include <sqlite3.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <functional>

#include "capture/ListadoParcelas.h"
#include "data/Sesion.h"
#include "data/general.h"
#include "services/ModeloVentana.h"

namespace {

constexpr int kVueltas = 5;
// Filas que muestra la grilla al abrir.
constexpr int kFilasVisibles = 25;
const char* const kColumnasGrilla[] = {"formatoGenero", "par_Planilla", "par_Pdo",
                                       "par_Pda",       "par_Nomen",    "Ubicada"};

// Lee las columnas de la grilla de una fila, como al pintarla.
void mostrarFila(const ModeloVentana& m, int fila) {
    for (const char* c : kColumnasGrilla) {
        m.Valor(fila, QLatin1String(c));
    }
}

void mostrarPrimeras(const ModeloVentana& m) {
    for (int f = 0; f < qMin(kFilasVisibles, m.rowCount()); ++f) {
        mostrarFila(m, f);
    }
}

// Las sentencias que corre el motor mientras se graba un paso.
struct Grabacion {
    QTextStream* salida = nullptr;
};

int alCorrer(unsigned, void* contexto, void* sentencia, void*) {
    auto* g = static_cast<Grabacion*>(contexto);
    if (g->salida) {
        char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(sentencia));
        if (sql) {
            *g->salida << QString::fromUtf8(sql).simplified() << ";\n";
            sqlite3_free(sql);
        }
    }
    return 0;
}

class Medidor {
  public:
    Medidor(CBaseDatos& base, const QString& archivo) : archivo_(archivo) {
        archivo_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
        texto_.setDevice(&archivo_);
        sqlite3_trace_v2(base.Nativo(), SQLITE_TRACE_STMT, alCorrer, &grabacion_);
    }

    // preparar corre antes de cada vuelta, fuera del tiempo; paso es lo que se mide. Una vuelta
    // más, después, graba las sentencias del paso.
    void medir(const QString& nombre, const std::function<void()>& preparar,
               const std::function<void()>& paso) {
        std::vector<double> tiempos;
        for (int i = 0; i < kVueltas; ++i) {
            preparar();
            QElapsedTimer reloj;
            reloj.start();
            paso();
            tiempos.push_back(static_cast<double>(reloj.nsecsElapsed()) / 1e6);
        }
        std::sort(tiempos.begin(), tiempos.end());
        std::printf("%s %.2f\n", qPrintable(nombre), tiempos[tiempos.size() / 2]);
        std::fflush(stdout);
        preparar();
        texto_ << "-- " << nombre << "\n";
        grabacion_.salida = &texto_;
        paso();
        grabacion_.salida = nullptr;
        texto_.flush();
    }

  private:
    QFile archivo_;
    QTextStream texto_;
    Grabacion grabacion_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 5) {
        std::fprintf(stderr, "uso: medir_captura <carpeta> <cuit> <lote> <sentencias>\n");
        return 2;
    }
    Sesion s(a[1]);
    try {
        AbrirBases(s, false, false);
        s.cuitActual = a[2];
        s.numeroActual = a[3].toInt();
        s.condicionActual = ArmarCondicion(s);
        Medidor medidor(s.conexionLocal, a[4]);
        const captura::ConsultaListado listado = captura::Listado(s, {});
        ModeloVentana m(s.conexionLocal);
        auto abrir = [&](const QString& orden) {
            m.Fijar(listado.sql, listado.parametros, orden);
            m.Cargar();
        };
        auto nada = [] {};

        medidor.medir(QStringLiteral("abrir"), nada, [&] {
            abrir(captura::kOrdenInicial);
            mostrarPrimeras(m);
        });
        const int filas = m.rowCount();
        medidor.medir(
            QStringLiteral("ultima"), [&] { abrir(captura::kOrdenInicial); },
            [&] { mostrarFila(m, filas - 1); });

        // Cada columna dos veces, como dos clics en su encabezado: el sentido compartido empieza
        // en 1 y el primer clic en "Cargado" (la columna 1 del marcador) lo invierte.
        for (int c = 0; c < 6; ++c) {
            const qint16 primero = c == 0 ? -1 : 1;
            for (const qint16 sentido : {primero, static_cast<qint16>(-primero)}) {
                medidor.medir(QStringLiteral("orden%1%2").arg(c).arg(sentido > 0 ? "+" : "-"), nada,
                              [&] {
                                  abrir(captura::OrdenDeColumna(c, sentido));
                                  mostrarPrimeras(m);
                              });
            }
        }

        // Las búsquedas, en el orden con que se abre la ventana.
        abrir(captura::kOrdenInicial);
        const int lejana = filas * 9 / 10;
        captura::Busqueda nomenclatura;
        nomenclatura.textos = QStringList(16);
        for (int i = 0; i < 4; ++i) {  // planilla, partido, partida y número de parcela
            nomenclatura.textos[i] =
                m.Valor(lejana, QLatin1String(captura::kCamposBusqueda[i].columna)).toString();
        }
        const captura::Criterio porNomenclatura = captura::CriterioBusqueda(nomenclatura);
        int hallada = -1;
        medidor.medir(QStringLiteral("nomenclatura"), nada, [&] {
            hallada = m.Buscar(porNomenclatura.sql, porNomenclatura.parametros, 0);
            mostrarFila(m, hallada);
        });
        if (hallada != lejana) {
            std::fprintf(stderr, "la búsqueda por nomenclatura dio la fila %d y no la %d\n",
                         hallada, lejana);
            return 1;
        }

        captura::Busqueda pendientes{QStringList(16), captura::Marca::No};
        const captura::Criterio siguiente = captura::CriterioBusqueda(pendientes);
        int pasos = 0;
        medidor.medir(QStringLiteral("siguientes"), nada, [&] {
            int actual = filas / 2;
            pasos = 0;
            for (int i = 0; i < 10; ++i) {
                const int fila = siguiente.siguiente
                                     ? m.Buscar(siguiente.sql, siguiente.parametros, actual + 1)
                                     : -1;
                if (fila < 0) {
                    break;
                }
                mostrarFila(m, fila);
                actual = fila;
                ++pasos;
            }
        });
        if (pasos != 10) {
            std::fprintf(stderr, "la búsqueda de la siguiente pendiente dio %d pasos\n", pasos);
            return 1;
        }
        std::printf("filas %d\n", filas);
    } catch (const ErrorBase& e) {
        std::fprintf(stderr, "%d: %s\n", e.numero(), qPrintable(e.descripcion()));
        return 1;
    }
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    std::printf("memoria %ld\n", uso.ru_maxrss / 1024);
    return 0;
}
