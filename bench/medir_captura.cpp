// Mide, sin mostrar ventanas, el listado de la ventana de carga con el mismo modelo y las mismas
// rutinas que usa la ventana: abrir, ordenar, buscar, aceptar una edición y volver a ubicar la
// parcela, y llenar las listas de códigos postales y localidades. Lo usa el guion bench/capture.
// Uso: medir_captura <carpeta de la aplicación> <cuit> <lote> <archivo de sentencias>
// Escribe una línea "paso milisegundos" por paso (mediana de varias vueltas) y la memoria
// máxima; en el archivo deja, por paso, las sentencias que el paso le pidió al motor con sus
// valores, para que el guion las corra en el shell sqlite3.
#include <sqlite3.h>
#include <sys/resource.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <functional>

#include "capture/CapturaParcela.h"
#include "capture/ListadoParcelas.h"
#include "data/Sesion.h"
#include "data/general.h"
#include "services/CFormularioVentanas.h"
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

// Las sentencias que corre el motor mientras se graba un paso. El shell las corre sobre
// Calix.mdb; las de otra base van precedidas de su .open.
class Medidor {
  public:
    Medidor(const QList<CBaseDatos*>& bases, const QString& archivo) : archivo_(archivo) {
        archivo_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
        texto_.setDevice(&archivo_);
        for (CBaseDatos* b : bases) {
            rutas_.append({this, b->Ruta()});
        }
        for (int i = 0; i < bases.size(); ++i) {
            sqlite3_trace_v2(bases[i]->Nativo(), SQLITE_TRACE_STMT, alCorrer, &rutas_[i]);
        }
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
        rutaActual_ = rutas_.first().ruta;
        grabando_ = true;
        paso();
        grabando_ = false;
        texto_.flush();
    }

  private:
    struct Base {
        Medidor* medidor;
        QString ruta;
    };

    static int alCorrer(unsigned, void* contexto, void* sentencia, void*) {
        const auto* base = static_cast<Base*>(contexto);
        Medidor& m = *base->medidor;
        if (!m.grabando_) {
            return 0;
        }
        char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(sentencia));
        if (sql) {
            if (base->ruta != m.rutaActual_) {
                m.texto_ << ".open '" << base->ruta << "'\n";
                m.rutaActual_ = base->ruta;
            }
            m.texto_ << QString::fromUtf8(sql).simplified() << ";\n";
            sqlite3_free(sql);
        }
        return 0;
    }

    QFile archivo_;
    QTextStream texto_;
    QList<Base> rutas_;
    QString rutaActual_;
    bool grabando_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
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
        Medidor medidor({&s.conexionLocal, &s.conexionSistema}, a[4]);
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

        // Aceptar la edición de una parcela pendiente del medio en el orden del usuario ("Cargado"
        // descendente: al quedar cargada cambia de lugar) y volver a ubicarla, como la ventana:
        // guardar, darle su lugar nuevo en el orden y mostrarla.
        abrir(captura::OrdenDeColumna(0, -1));
        int editada = -1;
        qint64 id = -1;
        QVariantMap leida;
        captura::Domicilio domicilio;
        domicilio.calle = QStringLiteral("Avenida de los Constituyentes");
        domicilio.numero = QStringLiteral("1234");
        domicilio.edificado = true;
        medidor.medir(
            QStringLiteral("aceptar"),
            [&] {
                editada = m.Buscar(siguiente.sql, siguiente.parametros, filas / 2);
                id = m.IdDeFila(editada);
                leida = captura::LeerParcela(s, id);
                m.Releer(editada);
            },
            [&] {
                captura::GuardarParcela(s, id, leida, domicilio);
                int fila = m.Reubicar(editada);
                if (m.IdDeFila(fila) != id) {
                    fila = m.FilaDeId(id);
                }
                for (int c = 0; c < m.columnCount(); ++c) {
                    m.Valor(fila, c);
                }
                editada = fila;
            });
        if (m.IdDeFila(editada) != id ||
            m.Valor(editada, QStringLiteral("formatoGenero")).toString() != QLatin1String("Si")) {
            std::fprintf(stderr, "la parcela editada no quedó en su lugar\n");
            return 1;
        }

        // Las dos listas del partido con más vínculos de Sistema.mdb.
        const qint32 partido =
            s.conexionSistema
                .Escalar(QStringLiteral("SELECT id_partido FROM CPostal_lnk_pdos GROUP BY "
                                        "id_partido ORDER BY count(*) DESC LIMIT 1"))
                .toInt();
        QComboBox codigos;
        QComboBox localidades;
        medidor.medir(
            QStringLiteral("codigos"), [&] { codigos.clear(); },
            [&] {
                CFormularioVentanas::LlenarCombo(
                    s.conexionSistema, captura::ConsultaCodigosPostales(partido), &codigos,
                    QStringLiteral("id_CPostal"), true, QStringLiteral("id_CPostal"));
            });
        medidor.medir(
            QStringLiteral("localidades"), [&] { localidades.clear(); },
            [&] {
                CFormularioVentanas::LlenarCombo(
                    s.conexionSistema, captura::ConsultaLocalidades(partido), &localidades,
                    QStringLiteral("T_Localidad"), true, QStringLiteral("Id_Localidad"));
            });
        std::printf("vinculos %d %d\n", codigos.count(), localidades.count());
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
