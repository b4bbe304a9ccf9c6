// Mide el historial sin pantalla, con las rutinas de la aplicación. Lo usa el guion bench/history.
// Uso: medir_historial guardar <carpeta> <cuit> <lote> <vueltas>
//        guarda parcelas pendientes del lote con historial y sin él (la misma escritura que
//        captura::GuardarParcela sin la fila del historial), intercaladas, y marca otras como no
//        ubicadas; escribe "guardar_con ms", "guardar_sin ms" (medianas) y "cambios N".
//      medir_historial ventana <carpeta> <cuit> <lote>
//        abre la ventana del historial del lote (y de una parcela, y con cada filtro) hasta ver
//        sus primeras filas; escribe "paso ms" (medianas de cinco).
#include <sys/resource.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QTableView>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "SesionMedicion.h"
#include "data/Sesion.h"
#include "data/general.h"
#include "history/frmHistorial.h"
#include "parcel/CapturaParcela.h"
#include "services/Transaccion.h"

namespace {

// Takes the vector by value, so sorting leaves the caller's order alone. With an even count it
// returns the upper of the two middle values: for 300 times, index 150. An empty vector gives 0,
// which happens when guardar runs zero rounds.
double mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Counts in nanoseconds and divides at the end, so saves shorter than a millisecond keep their
// fraction.
double ms(const std::function<void()>& paso) {
    QElapsedTimer reloj;
    reloj.start();
    paso();
    return static_cast<double>(reloj.nsecsElapsed()) / 1e6;
}

// La escritura de captura::GuardarParcela sin el historial: el piso con que se compara.
void guardarSinHistorial(Sesion& s, qint64 id, const QVariantMap& leida,
                         const captura::Domicilio& d) {
    CBaseDatos& base = s.conexionLocal;
    Transaccion t(base);
    // This reread belongs to the timed work; the check that follows compares the number of columns
    // read, not their values.
    const QVariantMap actual = captura::LeerParcela(s, id);
    if (actual.size() != leida.size()) {
        throw ErrorBase(ErroresMotor::CambioAjeno, captura::kParcelaCambiada);
    }
    // Today at midnight: par_Fecha gets the day without the time.
    const QDateTime hoy(s.Ahora().date(), QTime(0, 0));
    // Fourteen values in the order of the marks: eleven columns, then rowid, cuit and numero for
    // the WHERE. par_EstEd is fixed at 1 instead of coming from d.edificado, which agrees with the
    // address guardar prepares.
    base.Ejecutar(
        QStringLiteral("UPDATE Parcelas SET par_Nomen=") +
            captura::ExpresionNomenclatura(base.motor()) +
            QStringLiteral(", par_EstBa=?, par_EstEd=?, "
                           "par_EstEC=?, par_Actividad=?, par_Calle=?, par_Nro=?, "
                           "par_Medio=?, par_Localidad=?, par_CodPo=?, par_CodLoc=?, "
                           "par_Fecha=?, par_Cargado=1, par_NoUbicada=0 WHERE rowid=? "
                           "AND cuit=? AND numero=?"),
        {0, 1, 0, d.actividad ? 1 : 0, d.calle, d.numero.toInt(), 0, d.localidad, d.codigoPostal,
         d.codigoLocalidad, TextoFechaMotor(hoy), id, s.cuitActual.toLongLong(), s.numeroActual});
    // changes() reports the rows touched by the last write on this connection, so it has to run
    // right after the UPDATE. Anything but 1 means the rowid no longer belongs to this cuit and
    // lot, and the save ends with an exception before Confirmar.
    if (base.Escalar(QStringLiteral("SELECT changes()")).toInt() != 1) {
        throw ErrorBase(ErroresMotor::CambioAjeno, captura::kParcelaCambiada);
    }
    t.Confirmar();
}

// Each round i owns three pending parcels: 3i is saved with history, 3i+1 without it, and 3i+2 is
// kept for marking as not located. With 300 rounds it needs 900 pending parcels and returns 1
// before writing if there are fewer. The saves use those parcels up, so another run on the same
// lot needs fresh pending ones.
int guardar(Sesion& s, int vueltas) {
    QList<qint64> ids;
    {
        auto r = s.conexionLocal.AbrirConsulta(
            QStringLiteral("SELECT rowid FROM Parcelas WHERE cuit=? AND numero=? AND "
                           "par_Cargado=0 ORDER BY rowid LIMIT ?"),
            CBaseDatos::Instantanea, {s.cuitActual.toLongLong(), s.numeroActual, vueltas * 3});
        for (r->MoverPrimero(); !r->Fin(); r->MoverSiguiente()) {
            ids << r->Valor(0).toLongLong();
        }
    }
    if (ids.size() < vueltas * 3) {
        std::fprintf(stderr, "faltan parcelas pendientes\n");
        return 1;
    }
    captura::Domicilio d;
    d.calle = QStringLiteral("AVENIDA DE LOS CONSTITUYENTES");
    d.numero = QStringLiteral("1234");
    d.edificado = true;
    d.actividad = true;
    d.codigoPostal = 1900;
    d.codigoLocalidad = 17;
    d.localidad = QStringLiteral("LA PLATA");
    std::vector<double> con;
    std::vector<double> sin;
    for (int i = 0; i < vueltas; ++i) {
        const qint64 a = ids[3 * i];
        const qint64 b = ids[3 * i + 1];
        // Both parcels are read before either save and outside the clock, so only the writing is
        // compared.
        const QVariantMap la = captura::LeerParcela(s, a);
        const QVariantMap lb = captura::LeerParcela(s, b);
        // Se alterna cuál va primero: ninguno gana por el estado del disco.
        if (i % 2 == 0) {
            con.push_back(ms([&] { captura::GuardarParcela(s, a, la, d); }));
            sin.push_back(ms([&] { guardarSinHistorial(s, b, lb, d); }));
        } else {
            sin.push_back(ms([&] { guardarSinHistorial(s, b, lb, d); }));
            con.push_back(ms([&] { captura::GuardarParcela(s, a, la, d); }));
        }
        // Una de cada tres, además, se corrige después (dos columnas) o se marca no ubicada.
        if (i % 3 == 0) {
            // These extra changes run outside ms(), so they add to the history without entering
            // the medians. Rounds 0, 3, 6 mark a parcel, rounds 1, 4, 7 correct one, and rounds 2,
            // 5, 8 do neither.
            captura::MarcarNoUbicada(s, ids[3 * i + 2]);
        } else if (i % 3 == 1) {
            captura::Domicilio otro = d;
            otro.calle = QStringLiteral("CALLE 7");
            otro.numero = QStringLiteral("55");
            // The parcel is read again because la dates from before the save just made.
            captura::GuardarParcela(s, a, captura::LeerParcela(s, a), otro);
        }
    }
    std::printf("guardar_con %.3f\nguardar_sin %.3f\n", mediana(con), mediana(sin));
    // Counts the whole table, including changes from other lots and earlier runs.
    std::printf("cambios %lld\n",
                s.conexionLocal.Escalar(QStringLiteral("SELECT count(*) FROM HistorialCambios"))
                    .toLongLong());
    return 0;
}

// Times each case from building the window to reading its first rows. The sample parcel is the one
// after skipping 5000, so the lot must hold at least 5001.
int ventana(Sesion& s) {
    const QVariantMap parcela = captura::LeerParcela(
        s, s.conexionLocal
               .Escalar(QStringLiteral("SELECT rowid FROM Parcelas WHERE cuit=? AND numero=? "
                                       "LIMIT 1 OFFSET 5000"),
                        {s.cuitActual.toLongLong(), s.numeroActual})
               .toLongLong());
    // El guion reparte los guardados del lote entre "ana" y "beto".
    const QString operador = QStringLiteral("beto");
    // An empty filtro tests as false and leaves the window as it opens; deParcela limits the
    // window to the sample parcel.
    struct Caso {
        const char* nombre;
        bool deParcela;
        std::function<void(frmHistorial&)> filtro;
    };
    const QList<Caso> casos{
        {"lote", false, {}},
        {"parcela", true, {}},
        {"lote_operador", false,
         [&](frmHistorial& v) {
             // findText gives -1 when the operator is not in the list, and that leaves the combo
             // with no selection.
             v.cboOperador()->setCurrentIndex(v.cboOperador()->findText(operador));
         }},
        {"lote_tipo_noubicada", false, [](frmHistorial& v) { v.cboTipo()->setCurrentIndex(2); }},
        {"lote_tipo_importacion", false, [](frmHistorial& v) { v.cboTipo()->setCurrentIndex(4); }},
        {"lote_dia_primero", false,
         [&](frmHistorial& v) {
             // The date goes in before the box is ticked, so the filter is switched on with the
             // wanted day already set.
             v.dtpDia()->setDate(s.Ahora().date().addDays(-90));
             v.chkDia()->setChecked(true);
         }},
        {"lote_dia", false,
         [&](frmHistorial& v) {
             v.dtpDia()->setDate(s.Ahora().date());
             v.chkDia()->setChecked(true);
         }},
    };
    for (const Caso& c : casos) {
        std::vector<double> tiempos;
        int filas = 0;
        for (int i = 0; i < 5; ++i) {
            tiempos.push_back(ms([&] {
                // A new window every round, so nothing kept in the window itself carries over. Its
                // construction and its destruction at the end of the lambda both fall inside the
                // measured time.
                frmHistorial v(
                    s, c.deParcela ? std::optional(historial::ClaveDeFila(parcela)) : std::nullopt);
                v.preparar();
                if (c.filtro) {
                    // Applied between preparar and show, so whatever the filter sets off is timed
                    // too.
                    c.filtro(v);
                }
                v.show();
                // Handles the events pending after show without entering the application's main
                // loop.
                QApplication::processEvents();
                // Asks for every column of up to 25 rows, so the time includes fetching the data
                // and not just opening the window.
                for (int f = 0; f < std::min(25, v.modelo().rowCount()); ++f) {
                    for (int col = 0; col < v.modelo().columnCount(); ++col) {
                        v.modelo().index(f, col).data();
                    }
                }
                filas = v.modelo().rowCount();
            }));
        }
        std::printf("%s %.1f %d\n", c.nombre, mediana(tiempos), filas);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Has to come before QApplication, which picks its platform plugin when it is constructed.
    MedirSinPantalla();
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    // Five arguments counting the program name; the number of rounds is optional and only guardar
    // reads it.
    if (a.size() < 5) {
        std::fprintf(stderr, "uso: medir_historial guardar|ventana <carpeta> <cuit> <lote> [n]\n");
        return 2;
    }
    Sesion s(a[2]);
    try {
        AbrirLoteMedicion(s, a[3], a[4]);
        s.operador = QStringLiteral("medicion");
        if (a[1] == QLatin1String("guardar")) {
            // Without a sixth argument it does 300 rounds. Text that is not a number converts to
            // 0, which selects no parcels and prints medians of 0.
            return guardar(s, a.value(5, QStringLiteral("300")).toInt());
        }
        return ventana(s);
    } catch (const ErrorBase& e) {
        std::fprintf(stderr, "%d: %s\n", e.numero(), qPrintable(e.descripcion()));
        return 1;
    }
}
