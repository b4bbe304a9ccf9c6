// Mide, sin mostrar ventanas, el listado de la ventana de carga con el mismo modelo y las mismas
// rutinas que usa la ventana: abrir, ordenar, buscar, aceptar una edición y volver a ubicar la
// parcela, y llenar las listas de códigos postales y localidades. Lo usa el guion bench/capture.
// Uso: medir_captura <carpeta de la aplicación> <cuit> <lote>
// Cada paso se graba primero: las sentencias que le pidió al motor, con sus valores. Después,
// en cada vuelta, se mide el paso y enseguida el shell sqlite3 corriendo lo grabado, así los dos
// tiempos ven la misma carga de la máquina. Escribe "paso ms_calix ms_shell" por paso (medianas)
// y la memoria máxima. Con la base local en un servidor no hay shell: ms_shell es 0.
#include <sqlite3.h>
#include <sys/resource.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <algorithm>
#include <cstdio>
#include <functional>

#include "SesionMedicion.h"
#include "capture/ListadoParcelas.h"
#include "data/Sesion.h"
#include "data/general.h"
#include "parcel/CapturaParcela.h"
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

double mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Mide los pasos y los graba para el shell, que los corre sobre Calix.mdb; las sentencias de
// otra base van precedidas de su .open.
class Medidor {
  public:
    explicit Medidor(const QList<CBaseDatos*>& bases) {
        if (&bases.first()->motor() != &Motor::Archivo()) {
            return;
        }
        for (CBaseDatos* b : bases) {
            rutas_.append({this, b->Ruta()});
        }
        for (int i = 0; i < bases.size(); ++i) {
            sqlite3_trace_v2(bases[i]->Nativo(), SQLITE_TRACE_STMT, alCorrer, &rutas_[i]);
        }
    }

    // preparar corre antes de cada vuelta, fuera del tiempo; paso es lo que se mide.
    void medir(const QString& nombre, const std::function<void()>& preparar,
               const std::function<void()>& paso) {
        preparar();
        grabado_.clear();
        rutaActual_ = rutas_.isEmpty() ? QString() : rutas_.first().ruta;
        grabando_ = true;
        paso();
        grabando_ = false;
        std::vector<double> calix;
        std::vector<double> shell;
        for (int i = 0; i < kVueltas; ++i) {
            preparar();
            QElapsedTimer reloj;
            reloj.start();
            paso();
            calix.push_back(static_cast<double>(reloj.nsecsElapsed()) / 1e6);
            shell.push_back(enShell());
        }
        std::printf("%s %.2f %.2f\n", qPrintable(nombre), mediana(calix), mediana(shell));
        std::fflush(stdout);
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
                m.grabado_ += QStringLiteral(".open '%1'\n").arg(base->ruta);
                m.rutaActual_ = base->ruta;
            }
            m.grabado_ += QString::fromUtf8(sql).simplified() + QStringLiteral(";\n");
            sqlite3_free(sql);
        }
        return 0;
    }

    // Lo grabado, una vez, en el shell: la suma de los tiempos que da .timer, en ms.
    double enShell() const {
        if (rutas_.isEmpty()) {
            return 0;
        }
        QProcess shell;
        shell.start(QStringLiteral("sqlite3"), {rutas_.first().ruta});
        shell.write(QStringLiteral(".timer on\n.output /dev/null\n").toUtf8() + grabado_.toUtf8());
        shell.closeWriteChannel();
        shell.waitForFinished(-1);
        static const QRegularExpression tiempo(QStringLiteral("^Run Time: real ([0-9.]+)"),
                                               QRegularExpression::MultilineOption);
        double total = 0;
        auto it = tiempo.globalMatch(QString::fromUtf8(shell.readAllStandardOutput()));
        while (it.hasNext()) {
            total += it.next().captured(1).toDouble() * 1000;
        }
        return total;
    }

    QList<Base> rutas_;
    QString grabado_;
    QString rutaActual_;
    bool grabando_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    MedirSinPantalla();
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 4) {
        std::fprintf(stderr, "uso: medir_captura <carpeta> <cuit> <lote>\n");
        return 2;
    }
    Sesion s(a[1]);
    try {
        AbrirLoteMedicion(s, a[2], a[3]);
        Medidor medidor({&s.conexionLocal, &s.conexionSistema});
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
