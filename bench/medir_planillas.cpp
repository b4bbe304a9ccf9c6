// Las planillas de un lote grande. "armar" llena el lote (que ya debe existir en Varesta) con N
// parcelas en planillas de POR parcelas: una de cada cuatro cargada entera (con una no ubicada),
// otra a medias y las demás sin cargar, y da a unas cuantas un estado guardado. "medir" mide la
// ventana de planillas (leer y mostrar las primeras filas), un paso sobre 500 planillas y lo que
// el paso de la planilla agrega a cada guardado de la carga.
#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <algorithm>
#include <cstdio>

#include "SesionMedicion.h"
#include "data/Anotadores.h"
#include "parcel/CapturaParcela.h"
#include "parcel/FilaParcela.h"
#include "services/ErrorBase.h"
#include "services/Transaccion.h"
#include "sheets/Planillas.h"
#include "sheets/frmPlanillas.h"

namespace {

qint64 mediana(QList<qint64> v) {
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

double medianaD(QList<double> v) {
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

void armar(Sesion& s, qint64 n, qint64 por) {
    CBaseDatos& b = s.conexionLocal;
    Transaccion t(b);
    b.Ejecutar(
        QStringLiteral(
            "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM k WHERE i < ?) "
            "INSERT INTO Parcelas (cuit, numero, par_Planilla, par_Pdo, par_Pda, par_ParN, "
            "par_Cargado, par_NoUbicada, par_Enviado) SELECT ?, ?, 1 + i / ?, "
            "CASE WHEN i % ? < ? / 2 THEN 55 ELSE 14 END, i, 0, "
            "CASE WHEN (i / ?) % 4 = 0 THEN 1 WHEN (i / ?) % 4 = 1 AND i % ? < ? / 2 THEN 1 "
            "ELSE 0 END, CASE WHEN (i / ?) % 4 = 0 AND i % ? = 0 THEN 1 ELSE 0 END, 0 FROM k"),
        {n - 1, s.cuitActual.toLongLong(), s.numeroActual, por, por, por, por, por, por, por, por,
         por});
    // Un estado guardado en una de cada diez planillas, como en una oficina a mitad del lote.
    b.Ejecutar(
        QStringLiteral("INSERT INTO PlanillaEstado (cuit, numero, planilla, estado, persona, "
                       "nota, cambio, quien) SELECT DISTINCT cuit, numero, par_Planilla, "
                       "'asignada', 'operador' || (par_Planilla % 20), '', '2026-01-05 10:00:00', "
                       "'sup' FROM Parcelas WHERE cuit=? AND numero=? AND par_Planilla % 10 = 3"),
        {s.cuitActual.toLongLong(), s.numeroActual});
    t.Confirmar();
}

// Las planillas completas y sin estado guardado: las que se pueden asignar y aprobar.
QList<qint32> completas(Sesion& s, int cuantas, int desde) {
    QList<qint32> l;
    for (const planillas::Planilla& p :
         planillas::Listar(s.conexionLocal, s.cuitActual.toLongLong(), s.numeroActual)) {
        if (p.estado == planillas::Estado::Cargada && p.numero > desde && p.persona.isEmpty()) {
            l << p.numero;
            if (l.size() == cuantas) {
                break;
            }
        }
    }
    return l;
}

}  // namespace

int main(int argc, char** argv) {
    MedirSinPantalla();
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 5) {
        std::fprintf(stderr,
                     "uso: medir_planillas armar <carpeta> <cuit> <lote> <N> <POR>\n"
                     "     medir_planillas medir <carpeta> <cuit> <lote>\n");
        return 2;
    }
    Sesion s(a[2]);
    s.operador = QStringLiteral("sup");
    try {
        AbrirLoteMedicion(s, a[3], a[4]);
        if (a[1] == QLatin1String("armar")) {
            armar(s, a.value(5).toLongLong(), a.value(6).toLongLong());
            return 0;
        }
        const qint64 cuit = s.cuitActual.toLongLong();
        // La ventana: leer, poner el modelo y pintar las primeras filas.
        QList<qint64> ventana;
        QList<qint64> leer;
        QList<qint64> leerCpu;
        QList<qint64> ventanaCpu;
        qint64 filas = 0;
        for (int vuelta = 0; vuelta < 5; ++vuelta) {
            QElapsedTimer r;
            r.start();
            qint64 cpu = ProcesadorMs();
            filas = planillas::Listar(s.conexionLocal, cuit, s.numeroActual).size();
            leer << r.elapsed();
            leerCpu << ProcesadorMs() - cpu;
            QElapsedTimer v;
            v.start();
            cpu = ProcesadorMs();
            frmPlanillas f(s, s.numeroActual);
            f.Cargar();
            f.show();
            f.grdPlanillas()->repaint();
            QApplication::processEvents();
            ventana << v.elapsed();
            ventanaCpu << ProcesadorMs() - cpu;
        }
        std::printf("planillas %lld\n", filas);
        std::printf("ms_listar %lld\n", mediana(leer));
        std::printf("ms_ventana %lld\n", mediana(ventana));
        std::printf("cpu_ms_listar %lld\n", mediana(leerCpu));
        std::printf("cpu_ms_ventana %lld\n", mediana(ventanaCpu));
        // Un paso sobre 500 planillas, en una transacción con sus 500 eventos.
        const QList<qint32> quinientas = completas(s, 500, 0);
        std::printf("planillas_paso %lld\n", static_cast<long long>(quinientas.size()));
        for (const auto& [nombre, paso] :
             {std::pair{"ms_asignar_500", planillas::Paso::Asignar},
              std::pair{"ms_devolver_500", planillas::Paso::Devolver}}) {
            QElapsedTimer t;
            t.start();
            planillas::Cambiar(s, cuit, s.numeroActual, quinientas, paso, QStringLiteral("ana"),
                               QStringLiteral("revisar"));
            std::printf("%s %lld\n", nombre, t.elapsed());
        }
        const QList<qint32> otras = completas(s, 500, quinientas.value(499));
        QElapsedTimer t;
        t.start();
        planillas::Cambiar(s, cuit, s.numeroActual, otras, planillas::Paso::Aprobar);
        std::printf("ms_aprobar_500 %lld\n", t.elapsed());
        // Lo que el paso de la planilla agrega a un guardado: el guardado entero contra el
        // anotador de las planillas solo, sobre las mismas parcelas sin cargar.
        QList<qint64> ids;
        {
            Sentencia q(s.conexionLocal,
                        QStringLiteral("SELECT rowid FROM Parcelas WHERE cuit=? AND numero=? AND "
                                       "par_Cargado=False LIMIT 200"));
            q.entero(1, cuit);
            q.entero(2, s.numeroActual);
            while (q.paso()) {
                ids << q.columna(0).toLongLong();
            }
        }
        QList<double> guardado;
        QList<double> anotador;
        captura::Domicilio d;
        d.calle = QStringLiteral("AV. DEL PUERTO");
        d.numero = QStringLiteral("1234");
        d.edificado = true;
        d.codigoPostal = 4620;
        d.codigoLocalidad = 83;
        d.localidad = QStringLiteral("CENTRO");
        for (qint64 id : ids) {
            const QVariantMap antes = captura::LeerParcela(s, id);
            QElapsedTimer g;
            g.start();
            captura::GuardarParcela(s, id, antes, d);
            guardado << g.nsecsElapsed() / 1e6;
            const QVariantMap despues = captura::LeerParcela(s, id);
            Transaccion tx(s.conexionLocal);
            QElapsedTimer p;
            p.start();
            planillas::AnotadorPlanillas().ParcelaGuardada(s, antes, despues);
            anotador << p.nsecsElapsed() / 1e6;
        }
        std::printf("ms_guardado %.3f\n", medianaD(guardado));
        std::printf("ms_paso_planilla %.3f\n", medianaD(anotador));
    } catch (const ErrorBase& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.descripcion()));
        return 1;
    }
    return 0;
}
