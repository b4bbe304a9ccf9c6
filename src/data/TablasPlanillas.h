#pragma once

#include "data/GeneraBase.h"

class CBaseDatos;

// El estado de cada planilla de un lote (PlanillaEstado) y el índice de las parcelas no ubicadas
// que usa su listado. Las crean la creación de la base, la del servidor y la puesta al día de un
// archivo anterior; las escribe y las lee sheets/Planillas.
namespace planillas {

const TablaDef& TablaPlanillaEstado();
const IndiceDef& IndicePlanillas();
// La tabla y el índice que falten, dentro de la transacción de quien llama.
void CrearTablaPlanillas(CBaseDatos& base);
// Sólo en el servidor: con los roles de la oficina (calix_operador, calix_supervisor), un
// operador que no es supervisor sólo da los pasos de sus guardados (devuelta a "en carga",
// aprobada a "cargada"); asignar, aprobar y devolver quedan para el supervisor. Sin esos roles
// no restringe nada.
void CrearGuardiaServidor(CBaseDatos& base);
// Un archivo anterior: crea lo que falte en su propia transacción; si está todo no escribe.
void AgregarTablaPlanillas(CBaseDatos& base);

}  // namespace planillas
