#include "data/Cuentas.h"
#include "data/GeneraBase.h"
#include "data/TablasHistorial.h"
#include "data/TablasPlanillas.h"
#include "services/CBaseDatos.h"
#include "services/Transaccion.h"

// La base nueva con todas sus tablas, también las que otras unidades de data definen: aparte de
// GeneraBase, que ellas incluyen por las definiciones.
void CrearBaseLocal(const QString& ruta) {
    CBaseDatos base;
    base.Crear(ruta);
    {
        Transaccion transaccion(base);
        for (const auto& t : EsquemaLocal()) {
            base.Ejecutar(SentenciaCrearTabla(t, base.motor()));
        }
        base.Ejecutar(SentenciaCrearTabla(TablaGeneracionEnCurso(), base.motor()));
        historial::CrearTablas(base);
        // Supervisión: trabajo de los operadores y verificación.
        for (const TablaDef& t : supervision::TablasSupervision()) {
            base.Ejecutar(SentenciaCrearTabla(t, base.motor()));
        }
        // Las reservas de "Mod" de la carga.
        base.Ejecutar(SentenciaCrearTabla(TablaReservaParcela(), base.motor()));
        planillas::CrearTablaPlanillas(base);
        cuentas::AgregarColumnas(base);
        for (const auto& i : IndicesLocales()) {
            base.Ejecutar(SentenciaCrearIndice(i, base.motor()));
        }
        base.Ejecutar(QStringLiteral("PRAGMA user_version=%1").arg(kVersionEsquema));
        transaccion.Confirmar();
    }
    base.Cerrar();
}
