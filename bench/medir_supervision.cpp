// Mide, sin mostrar ventanas en pantalla, lo que la supervisión agrega: la apertura de la ventana
// de estadísticas (tabla, gráfico y fin previsto) y lo que cuesta anotar el trabajo en cada
// guardado de la carga. Lo usa el guion bench/supervision.
// Uso: medir_supervision <carpeta de la aplicación> <cuit> <lote>
// Escribe "paso milisegundos" por paso (medianas de cinco vueltas).
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

#include "SesionMedicion.h"
#include "data/Sesion.h"
#include "data/general.h"
#include "parcel/CapturaParcela.h"
#include "services/Transaccion.h"
#include "supervision/Trabajo.h"
#include "supervision/frmEstadisticas.h"

namespace {

double mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    MedirSinPantalla();
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 4) {
        std::fprintf(stderr, "uso: medir_supervision <carpeta> <cuit> <lote>\n");
        return 2;
    }
    Sesion s(a[1]);
    try {
        AbrirLoteMedicion(s, a[2], a[3]);

        // La ventana: desde que se pide hasta que está pintada.
        std::vector<double> ventana;
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer t;
            t.start();
            frmEstadisticas v(s, s.numeroActual);
            v.show();
            v.grab();  // pinta la tabla y el gráfico
            ventana.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        }
        std::printf("ventana %.1f\n", mediana(ventana));
        // Sus partes: la lectura de la tabla y la del fin previsto.
        const auto medir = [](const auto& paso) {
            std::vector<double> v;
            for (int i = 0; i < 5; ++i) {
                QElapsedTimer t;
                t.start();
                paso();
                v.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
            }
            return mediana(v);
        };
        std::printf("lectura %.1f\n",
                    medir([&] { supervision::LeerEstadisticas(s, s.numeroActual); }));
        std::printf("fin %.1f\n", medir([&] { supervision::ProyectarFin(s, s.numeroActual); }));

        // Guardados de la carga: el de siempre con la anotación adentro, contra la anotación
        // sola dentro de su transacción sin confirmar.
        auto ids = s.conexionLocal.AbrirConsulta(
            QStringLiteral("SELECT rowid FROM Parcelas WHERE cuit=? AND numero=? AND "
                           "par_Cargado=0 LIMIT 200"),
            CBaseDatos::Instantanea, {s.cuitActual.toDouble(), s.numeroActual});
        std::vector<qint64> lista;
        for (ids->MoverPrimero(); !ids->Fin(); ids->MoverSiguiente()) {
            lista.push_back(ids->Valor(0).toLongLong());
        }
        captura::Domicilio d;
        d.calle = QStringLiteral("SAN MARTIN");
        d.numero = QStringLiteral("120");
        d.edificado = true;
        std::vector<double> guardar;
        std::vector<double> anotar;
        for (qint64 id : lista) {
            const QVariantMap leida = captura::LeerParcela(s, id);
            QElapsedTimer t;
            t.start();
            captura::GuardarParcela(s, id, leida, d);
            guardar.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
            Transaccion transaccion(s.conexionLocal);
            t.restart();
            supervision::AnotarGuardado(s, leida);
            anotar.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        }
        std::printf("guardar %.3f\nanotar %.3f\n", mediana(guardar), mediana(anotar));
    } catch (const ErrorBase& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.descripcion()));
        return 1;
    }
    return 0;
}
