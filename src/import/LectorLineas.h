#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Lo que impide importar ruta, dicho para el usuario (con nombre, si lo hay, en lugar de la
// ruta); vacío si es un archivo común que existe.
QString ArchivoNoImportable(const QString& ruta, const QString& nombre = {});

// Lee un archivo de texto de Windows línea por línea, un carácter por byte (ISO-8859-1).
// Acepta CR LF, LF solo y una última línea sin salto. De cada línea guarda a lo sumo
// `maximo` caracteres pero mide el largo completo, así una línea enorme no ocupa memoria.
class LectorLineas {
  public:
    explicit LectorLineas(qsizetype maximo = 65536);

    // false si no se pudo abrir; en error queda la descripción para el usuario.
    bool Abrir(const QString& ruta, QString& error);
    // Lee la línea siguiente; false al final del archivo o si falló la lectura (ver Fallo()).
    bool Leer();
    void Cerrar();

    const QString& Texto() const { return texto_; }
    qint64 Largo() const { return largo_; }
    // La línea tiene bytes de control (NUL, CR suelto...) que un archivo de texto no lleva.
    bool TieneControl() const { return controles_ > 0; }
    // Todos sus bytes de control son CR sueltos: líneas que terminan sólo con CR.
    bool SoloRetornos() const { return controles_ > 0 && controles_ == retornos_; }
    qint64 Tamano() const { return tamano_; }
    // Número de la primera línea con bytes que no son ASCII, cuando todos los leídos hasta ahora
    // forman UTF-8 válido; 0 si no hay ninguno o si alguno no es UTF-8 (un ISO-8859-1 con letras).
    qint64 PrimeraLineaUtf8() const { return utf8Invalido_ ? 0 : primeraNoAscii_; }
    bool Fallo() const { return !fallo_.isEmpty(); }
    const QString& DescripcionFallo() const { return fallo_; }

  private:
    bool llenar();
    void seguirUtf8(unsigned char c);

    QFile archivo_;
    QByteArray bufer_;
    qsizetype pos_ = 0;
    qsizetype fin_ = 0;
    bool eof_ = false;
    qsizetype maximo_;
    QByteArray crudo_;
    QString texto_;
    qint64 largo_ = 0;
    qint64 controles_ = 0;
    qint64 retornos_ = 0;
    qint64 tamano_ = 0;
    qint64 linea_ = 0;
    qint64 primeraNoAscii_ = 0;
    bool utf8Invalido_ = false;
    int utf8Faltan_ = 0;  // bytes de continuación que faltan en la secuencia abierta
    unsigned char utf8Bajo_ = 0x80;
    unsigned char utf8Alto_ = 0xBF;
    QString ruta_;
    QString fallo_;
};
