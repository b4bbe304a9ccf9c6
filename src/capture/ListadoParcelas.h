#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <array>

class Sesion;

// Listado de parcelas de la ventana de carga: la consulta, los órdenes de columna y el criterio
// del panel de búsqueda. Los valores del usuario entran sólo como parámetros.
namespace captura {

// Orden con que se abre el listado y con que lo vuelve a leer la activación de la ventana.
extern const QString kOrdenInicial;

// Una consulta de una sola tabla, sin ORDER BY, con sus parámetros: lo que lee ModeloVentana.
struct ConsultaListado {
    QString sql;
    QVariantList parametros;
};

// Parcelas del lote actual (cuitActual y numeroActual de la sesión) con las columnas calculadas
// formatoGenero ("Si" si par_Cargado) y Ubicada ("No" si par_NoUbicada). Fecha vacía (tras
// recortar blancos): las pendientes, par_Enviado falso. Si no, las enviadas en ese momento, con
// la fecha escrita como la muestra el árbol, "dd/mm/yyyy hh:mm:ss". Una fecha que no se entiende
// da un listado vacío.
ConsultaListado Listado(const Sesion& sesion, const QString& fecha);

// Orden de un clic en el encabezado de la columna 0 a 5 con el sentido dado (mayor que 0:
// ascendente; sólo la primera clave lo toma). Otra columna: texto vacío, se conserva el orden.
QString OrdenDeColumna(int columna, qint16 sentido);

// Un campo del panel de búsqueda, en el orden en que entra al criterio.
struct CampoBusqueda {
    const char* etiqueta;  // "Planilla Nro.", "Partido", ...
    const char* control;   // txtPlanillaB, txtPdoB, ...
    int largo;             // largo máximo del texto
    const char* columna;   // columna de Parcelas
    bool numerico;         // sólo dígitos; se compara como número
};
extern const std::array<CampoBusqueda, 16> kCamposBusqueda;

// Tilde de un par Si/No del panel.
enum class Marca { Ninguna, Si, No };

struct Busqueda {
    QStringList textos;  // un texto por campo de kCamposBusqueda, en su orden
    Marca cargada = Marca::Ninguna;
    Marca ubicada = Marca::Ninguna;
};

struct Criterio {
    QString sql;  // vacío: no hay nada que buscar
    QVariantList parametros;
    bool siguiente = false;  // buscar desde la fila siguiente a la actual y no desde la primera
};

// Términos de igualdad unidos por " And " en el orden de kCamposBusqueda y luego Cargada y
// Ubicada; un texto en blanco no entra. Los campos de letras no distinguen mayúsculas. Se busca el
// siguiente cuando el criterio, escrito como texto con sus valores entre comillas, terminaría en
// 'Si' o 'No' (comilla, S o N, i u o, comilla).
Criterio CriterioBusqueda(const Busqueda& busqueda);

// Criterio que vuelve a ubicar una parcela por su par_Nomen.
Criterio CriterioNomenclatura(const QString& nomenclatura);

}  // namespace captura
