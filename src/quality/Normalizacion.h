#pragma once

#include <QHash>
#include <QString>

// Clave de una calle para la calidad de los domicilios: dos formas de escribir la misma calle
// dan la misma clave. No es la de la completación (data/ClaveCalle.h), que el motor calcula y
// sólo pliega mayúsculas y acentos.
namespace calidad {

// Abreviatura (ya plegada) -> palabra entera (plegada).
class Abreviaturas {
  public:
    // La tabla que trae el programa.
    Abreviaturas();
    // La del programa más la del archivo (si está): el supervisor la amplía en su carpeta.
    static Abreviaturas DeCarpeta(const QString& carpeta);
    // Suma los renglones ABREVIATURA=PALABRA de un texto; los comentarios empiezan con ; o #.
    void Agregar(const QString& texto);
    QString Palabra(const QString& token) const { return tabla_.value(token, token); }

  private:
    QHash<QString, QString> tabla_;
};

inline constexpr char kArchivoAbreviaturas[] = "Abreviaturas.txt";

// Mayúsculas sin acentos ni diéresis (la Ñ queda N, la Ç queda C).
QString Plegar(const QString& texto);

// La clave: plegada, con los signos y blancos como un solo blanco (el apóstrofo se quita: O'HIGGINS
// es OHIGGINS), letras y cifras pegadas separadas (CALLE12 es CALLE 12), los números sin ceros a
// la izquierda y cada abreviatura cambiada por su palabra.
QString ClaveNormalizada(const QString& calle, const Abreviaturas& abreviaturas);

// Distancia de edición (inserción, borrado, cambio o cambio de dos letras vecinas) si es a lo
// sumo maximo; maximo + 1 si es mayor.
int Distancia(QStringView a, QStringView b, int maximo);

// Los números de la clave, en orden: dos calles con números distintos nunca son la misma.
QString Numeros(QStringView clave);

// Cuántas ediciones separan como mucho una errata de la calle bien escrita, según el largo de
// la clave más corta: ninguna por debajo de 4 letras, una hasta 7 y dos desde 8.
int EdicionesAdmitidas(qsizetype largo);

}  // namespace calidad
