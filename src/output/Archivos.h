#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

#include "services/CausaArchivo.h"

namespace salida {
class AvanceGeneracion;
}

// Archivos de una generación en la carpeta de destino. Los nombres se comparan sin mirar
// mayúsculas, como en el sistema de archivos original: "DJCALIX.xml" y "DJCalix.xml" son el
// mismo archivo.
namespace salida {

// Nombres fijos de los archivos de una corrida en la carpeta de destino.
extern const char* const kDocumentoDatos;    // "DJCalix.xml"
extern const char* const kDocumentoControl;  // "Control.XML"
extern const char* const kPaqueteInterior;   // "DJCALIX.zip"
extern const char* const kZipTemporal;       // "_tmp_Calix.zip"
// Comienzo del nombre de la carpeta de paso de una corrida, donde escribe todo lo suyo (los
// documentos, los zip y los archivos de paso de zip) hasta dar al paquete su nombre final.
extern const char* const kPrefijoPasoZip;  // "_tmp_Calix-"
extern const char* const kCancelada;       // la generación cortada por el usuario

// Lo que comparten los pasos de una generación: destino, datos del encabezado, nombres y los
// archivos que la corrida hizo (los que se borran si falla).
struct Corrida {
    QString carpeta;  // sin separador final
    QString cuit;     // 11 dígitos
    QString razonSocial;
    qint32 numero = 0;
    QDateTime momento;    // fecha y hora de la generación
    QString programaZip;  // ruta del programa zip; vacía si no se encontró
    QString nombreBase;   // nombreBaseSalida
    qint64 registros = 0;
    qint64 tamanioDatos = 0;
    QString paquete;  // ruta del paquete final, una vez hecho
    QStringList hechos;
    // Lo que corre mientras zip comprime el documento de datos, la etapa larga.
    std::function<void()> mientrasComprime;
    // Carpeta de paso de la corrida dentro de la de destino (kPrefijoPasoZip y una marca propia
    // de la corrida): dos corridas en la misma carpeta no se pisan. Vacía: la de destino.
    QString pasoZip;
    // El puesto que genera: sólo él resuelve lo que deja una corrida suya cortada.
    QString equipo;
    // Tiempo que se le da a cada llamada a zip: base más tanto por cada 10 MB.
    qint64 zipBaseMs = 60000;
    qint64 zipMsPor10MB = 1000;
    AvanceGeneracion* avance = nullptr;
    qint64 totalRegistros = -1;  // para el avance; -1 si no se contaron
    // Lo que se agrega al filtro de las parcelas a enviar: sólo las planillas aprobadas, si
    // Calix.ini lo exige; vacío, todas.
    QString soloPlanillas;

    // Donde la corrida escribe sus archivos: la carpeta de paso, o la de destino sin ella.
    QString Trabajo() const;
    QString Ruta(const QString& nombre) const;
    // Crea la carpeta de paso (ya registrada), sólo para el dueño. Lanza FallaSalida.
    void CrearTrabajo() const;
    // Archivo nuevo de esta corrida.
    void Hecho(const QString& nombre);
    void Renombrar(const QString& de, const QString& a);
    void Borrar(const QString& nombre);
    // Borra lo que la corrida hizo y todavía está; no lanza.
    void Limpiar() noexcept;
    // Deja correr los eventos (la ventana de avance atiende ESC); lanza FallaSalida con
    // kCancelada si el usuario cortó la corrida.
    void Atender() const;
};

extern const char* const kYaExiste;  // "Ya existe un archivo generado hoy en está carpeta."

// Nombre con que está en la carpeta el archivo de ese nombre (sin mirar mayúsculas); vacío si
// no está. Sólo archivos, no carpetas.
QString NombreEnCarpeta(const QString& carpeta, const QString& nombre);
// Lo mismo contando también carpetas.
QString EntradaEnCarpeta(const QString& carpeta, const QString& nombre);
// Falla por un nombre que la corrida necesita y ya está en la carpeta: kYaExiste con el nombre
// del archivo, o el aviso de que es una carpeta.
[[noreturn]] void FallaNombreOcupado(const QString& carpeta, const QString& nombre);

// Cambia el nombre de un archivo de la carpeta (de puede estar en una subcarpeta suya). Si el
// nombre nuevo ya está (con cualquier mayúscula, archivo o carpeta) no toca nada y lanza
// FallaSalida (FallaNombreOcupado); nunca pisa un archivo que aparezca entre tanto.
void Renombrar(const QString& carpeta, const QString& de, const QString& a);

// Borra el archivo de ese nombre, con cualquier mayúscula, si está. Lanza FallaSalida si está y
// no se puede borrar.
void Borrar(const QString& carpeta, const QString& nombre);

// Lleva al disco el archivo y la entrada de la carpeta que lo nombra: un corte de luz después
// no deja parcelas marcadas como enviadas sin el paquete que las lleva. Lanza FallaSalida.
void AsegurarEnDisco(const QString& ruta);

// Da al archivo los permisos que tiene modelo. Lanza FallaSalida.
void IgualarPermisos(const QString& ruta, const QString& modelo);

}  // namespace salida
