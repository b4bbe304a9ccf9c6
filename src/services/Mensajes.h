#pragma once

#include <QString>
#include <QStringList>

// Servicio de mensajes: toda caja modal pasa por aquí para que las pruebas no se bloqueen.
class CMensajes {
  public:
    virtual ~CMensajes() = default;
    virtual void MostrarAdvertencia(const QString& texto) = 0;
    virtual void MostrarError(const QString& texto) = 0;
    virtual void MostrarInformacion(const QString& texto) = 0;
    virtual bool Confirmar(const QString& texto, const QString& titulo, bool opcion) = 0;
};

// La caja de mensajes simple del sistema (botón Aceptar, título e ícono propios), y su pregunta
// con Sí y No, sin ícono; true sólo si se contestó Sí.
class CajaSistema {
  public:
    enum class Icono { Ninguno, Informacion, Exclamacion, Error };
    virtual ~CajaSistema() = default;
    virtual void Mostrar(const QString& texto, const QString& titulo, Icono icono) = 0;
    virtual bool Preguntar(const QString& texto, const QString& titulo) = 0;
};

// Diálogos de archivo y carpeta; una cadena vacía significa que el usuario canceló.
class DialogosArchivo {
  public:
    virtual ~DialogosArchivo() = default;
    virtual QString AbrirArchivo(const QString& titulo, const QString& filtro) = 0;
    virtual QString GuardarArchivo(const QString& titulo, const QString& filtro) = 0;
    virtual QString ElegirCarpeta(const QString& titulo, const QString& inicial) = 0;
};

// Título de la aplicación en las cajas que lo llevan.
inline const QString kTituloAplicacion = QStringLiteral("Calix");
