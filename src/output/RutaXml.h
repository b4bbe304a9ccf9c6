#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class Sesion;

// Lo que la ventana de destino necesita y no es dibujo: los lugares raíz, la carpeta propuesta,
// la lectura perezosa de carpetas y la búsqueda de una salida anterior.
namespace rutaxml {

// Un lugar que el equipo ofrece como raíz, en lugar de las unidades de disco.
struct Lugar {
    QString texto;  // lo que muestra la lista
    QString ruta;   // carpeta raíz del lugar, absoluta y sin separador final (salvo "/")
};

// La raíz, la carpeta personal y los volúmenes montados que son carpetas, sin repetir.
QList<Lugar> LugaresDelEquipo();
// Índice del lugar que abarca la carpeta (el de ruta más larga); -1 si ninguno la abarca.
int LugarDeCarpeta(const QList<Lugar>& lugares, const QString& carpeta);
// Se puede listar su contenido.
bool LugarLegible(const QString& ruta);
QString AvisoLugarIlegible(const QString& ruta);

// Subcarpetas por nombre, sin distinguir mayúsculas; las ocultas no se ofrecen.
QStringList SubCarpetas(const QString& carpeta);

// La carpeta elegida sin separador final; la raíz queda "/" para que siga siendo una ruta.
QString SinSeparadorFinal(const QString& ruta);

// Carpeta de la aplicación + "/" + CUIT, creada si falta. Si no se puede crear (o un archivo
// ocupa su nombre) devuelve vacío y deja en error el aviso para el usuario.
QString CarpetaPorDefecto(const Sesion& sesion, QString& error);

// La carpeta aceptada la última vez para el C.U.I.T. de la sesión, guardada en Calix.ini;
// vacío si no hay o si ya no es una carpeta.
QString CarpetaRecordada(const Sesion& sesion);
// Guarda la carpeta aceptada; si Calix.ini no se puede escribir, la próxima vez se propone la
// de siempre.
void RecordarCarpeta(const Sesion& sesion, const QString& carpeta);

// Salida anterior de la declaración que se busca antes de aceptar: "CUIT " + dígitos + " - " +
// período + " - " + "ORIG" + ".zip"; nada en el sistema da período ni rectificativa.
QString NombreSalidaAnterior(const QString& cuit);
bool HaySalidaAnterior(const QString& carpeta, const QString& cuit);
QString PreguntaSobreescribir();

}  // namespace rutaxml
