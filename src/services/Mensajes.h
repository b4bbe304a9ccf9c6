#pragma once

#include <QString>
#include <QStringList>
#include <functional>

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
    // propuesto: la ruta con que abre el diálogo (carpeta y nombre); vacía, ninguna.
    virtual QString GuardarArchivo(const QString& titulo, const QString& filtro,
                                   const QString& propuesto = QString()) = 0;
    virtual QString ElegirCarpeta(const QString& titulo, const QString& inicial) = 0;
};

// Título de la aplicación en las cajas que lo llevan.
inline const QString kTituloAplicacion = QStringLiteral("Calix");

// Lo que una rutina del núcleo tiene para decirle al usuario. El núcleo no muestra ni pregunta:
// un fallo lo lanza (ErrorBase, con su texto) y lo demás lo devuelve como Aviso; quien llamó,
// ventana o consola, lo muestra tal cual.
// El ingreso al servidor de la oficina: usuario y contraseña que escribe quien arranca Calix.
// motivo dice por qué se pide otra vez (vacío la primera); false si se canceló. La contraseña
// sólo vive en memoria.
class PedidoIngreso {
  public:
    virtual ~PedidoIngreso() = default;
    virtual bool Pedir(const QString& motivo, QString& usuario, QString& contrasena) = 0;
};

struct Aviso {
    // Por dónde sale: las cajas del servicio de mensajes o la caja simple del sistema.
    enum class Tipo { Advertencia, Error, Informacion, Caja };
    Tipo tipo = Tipo::Error;
    QString texto;
    // Título e ícono: sólo la caja simple los elige.
    QString titulo;
    CajaSistema::Icono icono = CajaSistema::Icono::Ninguno;

    static Aviso DeAdvertencia(const QString& texto) { return {Tipo::Advertencia, texto, {}, {}}; }
    static Aviso DeError(const QString& texto) { return {Tipo::Error, texto, {}, {}}; }
    static Aviso DeInformacion(const QString& texto) { return {Tipo::Informacion, texto, {}, {}}; }
    static Aviso EnCaja(const QString& texto, const QString& titulo, CajaSistema::Icono icono) {
        return {Tipo::Caja, texto, titulo, icono};
    }
};
using Avisos = QList<Aviso>;

// Muestra los avisos en orden con los servicios de quien llamó; sin servicio, no se muestran.
inline void MostrarAvisos(const Avisos& avisos, CMensajes* mensajes, CajaSistema* cajas) {
    for (const Aviso& a : avisos) {
        if (a.tipo == Aviso::Tipo::Caja) {
            if (cajas) {
                cajas->Mostrar(a.texto, a.titulo, a.icono);
            }
        } else if (mensajes) {
            switch (a.tipo) {
                case Aviso::Tipo::Advertencia:
                    mensajes->MostrarAdvertencia(a.texto);
                    break;
                case Aviso::Tipo::Error:
                    mensajes->MostrarError(a.texto);
                    break;
                default:
                    mensajes->MostrarInformacion(a.texto);
                    break;
            }
        }
    }
}

// Una pregunta de Sí y No que una rutina del núcleo necesita contestada para seguir; opcion es
// la respuesta propuesta.
struct Pregunta {
    QString texto;
    QString titulo;
    bool opcion = false;
};
// La respuesta la da quien llamó (la ventana pregunta, la consola dice que no); sin decisión, no.
using Decision = std::function<bool(const Pregunta&)>;

inline bool Decidir(const Decision& decision, const Pregunta& pregunta) {
    return decision && decision(pregunta);
}

// La decisión que pregunta con Confirmar del servicio de mensajes.
inline Decision PreguntarCon(CMensajes* mensajes) {
    return [mensajes](const Pregunta& p) {
        return mensajes && mensajes->Confirmar(p.texto, p.titulo, p.opcion);
    };
}
