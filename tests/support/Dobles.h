#pragma once

#include <functional>

#include <QDateTime>
#include <QQueue>
#include <QStringList>

#include "services/Mensajes.h"
#include "services/Reloj.h"

// Servicio de mensajes de prueba: anota lo que se mostró y contesta desde una cola.
class MensajesPrueba : public CMensajes {
  public:
    struct Mensaje {
        QString tipo;  // "advertencia", "error", "informacion", "confirmar"
        QString texto;
    };
    void MostrarAdvertencia(const QString& texto) override {
        mostrados << Mensaje{QStringLiteral("advertencia"), texto};
    }
    void MostrarError(const QString& texto) override {
        mostrados << Mensaje{QStringLiteral("error"), texto};
    }
    void MostrarInformacion(const QString& texto) override {
        mostrados << Mensaje{QStringLiteral("informacion"), texto};
    }
    bool Confirmar(const QString& texto, const QString& titulo, bool opcion) override;

    QStringList textos() const;
    QStringList textos(const QString& tipo) const;
    void limpiar() { mostrados.clear(); }

    QList<Mensaje> mostrados;
    QQueue<bool> respuestas;  // respuestas a Confirmar; vacía contesta "no"
    QStringList titulosConfirmar;
    QList<bool> opcionesConfirmar;  // respuesta propuesta de cada pregunta
};

class CajaPrueba : public CajaSistema {
  public:
    struct Caja {
        QString texto;
        QString titulo;
        Icono icono;
    };
    void Mostrar(const QString& texto, const QString& titulo, Icono icono) override {
        mostradas << Caja{texto, titulo, icono};
        if (alMostrar) {
            alMostrar();
        }
    }
    // Anota la pregunta entre las mostradas (sin ícono) y contesta desde la cola.
    bool Preguntar(const QString& texto, const QString& titulo) override {
        mostradas << Caja{texto, titulo, Icono::Ninguno};
        return !respuestas.isEmpty() && respuestas.dequeue();
    }
    QStringList textos() const;
    QList<Caja> mostradas;
    QQueue<bool> respuestas;          // respuestas a Preguntar; vacía contesta "no"
    std::function<void()> alMostrar;  // mira la pantalla en el momento del aviso
};

class DialogosPrueba : public DialogosArchivo {
  public:
    QString AbrirArchivo(const QString& titulo, const QString& filtro) override;
    QString GuardarArchivo(const QString& titulo, const QString& filtro,
                           const QString& propuesto = QString()) override;
    QString ElegirCarpeta(const QString& titulo, const QString& inicial) override;
    QQueue<QString> respuestas;  // vacía equivale a cancelar
    QStringList pedidos;
    QStringList propuestos;  // la ruta con que abrió cada diálogo de guardar
};

// Ingreso al servidor de prueba: contesta usuario y contraseña desde una cola (vacía: cancela)
// y anota el motivo con que se pidió cada vez.
class IngresoPrueba : public PedidoIngreso {
  public:
    bool Pedir(const QString& motivo, QString& usuario, QString& contrasena) override {
        motivos << motivo;
        if (respuestas.isEmpty()) {
            return false;
        }
        const auto r = respuestas.dequeue();
        usuario = r.first;
        contrasena = r.second;
        return true;
    }
    QQueue<QPair<QString, QString>> respuestas;
    QStringList motivos;
};

class RelojFijo : public Reloj {
  public:
    explicit RelojFijo(QDateTime momento = QDateTime(QDate(2008, 3, 14), QTime(10, 22, 33)))
        : momento(std::move(momento)) {}
    QDateTime ahora() const override { return momento; }
    void avanzar(int segundos) { momento = momento.addSecs(segundos); }
    QDateTime momento;
};
